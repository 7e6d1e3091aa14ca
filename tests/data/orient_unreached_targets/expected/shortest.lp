Maximize
 obj: s_S_T
Subject To
 c1: o_S_T <= 1
 c2: o_X_S <= 1
 c3: x3 - o_S_T <= 0
 c4: s_S_T - x3 <= 0
Bounds
 x3 <= 1
 s_S_T <= 1
Binaries
 o_S_T
 o_X_S
End
