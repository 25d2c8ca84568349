local h = {}
for i = 0, 199999 do h["K" .. i] = i end
local t = 0
for i = 0, 199999 do t = t + h["K" .. i] end
print(string.format("%d", t))
