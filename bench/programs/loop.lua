local n = 0
for i = 1, 10000000 do
  n = n + i
end
print(string.format("%d", n))
