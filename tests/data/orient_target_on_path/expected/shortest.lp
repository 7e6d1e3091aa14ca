Maximize
 obj: s_S_A + s_S_T
Subject To
 c1: o_S_A <= 1
 c2: o_A_T <= 1
 c3: x3 - o_S_A <= 0
 c4: x4 - o_A_T <= 0
 c5: x4 - x3 <= 0
 c6: s_S_A - x3 <= 0
 c7: s_S_T - x4 <= 0
Bounds
 x3 <= 1
 x4 <= 1
 s_S_A <= 1
 s_S_T <= 1
Binaries
 o_S_A
 o_A_T
End
