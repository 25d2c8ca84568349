h = {}
for i in range(0, 200000):
    h["K" + str(i)] = i
t = 0
for i in range(0, 200000):
    t = t + h["K" + str(i)]
print(t)
