local t = "The quick brown fox jumps over the lazy dog"
local n = 0
for i = 1, 300000 do
  local start = i % 32 + 1
  local s = string.sub(t, start, start + 11) .. "!"
  n = n + #s + (string.find(string.upper(s), string.upper("o"), 1, true) or 0)
end
print(string.format("%d", n))
