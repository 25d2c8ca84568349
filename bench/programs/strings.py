t = "The quick brown fox jumps over the lazy dog"
n = 0
for i in range(1, 300001):
    start = i % 32
    s = t[start:start + 12] + "!"
    n = n + len(s) + s.upper().find("o".upper()) + 1
print(n)
