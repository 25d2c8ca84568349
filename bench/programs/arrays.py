a = [None] * 1000000
for i in range(0, 1000000):
    a[i] = i
t = 0
for i in range(0, 1000000):
    t = t + a[i]
print(t)
