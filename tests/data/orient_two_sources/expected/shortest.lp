Maximize
 obj: s_S1_T + s_S2_T
Subject To
 c1: o_S1_M + o_M_S1 <= 1
 c2: o_S2_M + o_M_S2 <= 1
 c3: o_M_T + o_T_M <= 1
 c4: x7 - o_S1_M <= 0
 c5: x8 - o_M_T <= 0
 c6: x8 - x7 <= 0
 c7: s_S1_T - x8 <= 0
 c8: x10 - o_S2_M <= 0
 c9: x11 - o_M_T <= 0
 c10: x11 - x10 <= 0
 c11: s_S2_T - x11 <= 0
Bounds
 x7 <= 1
 x8 <= 1
 s_S1_T <= 1
 x10 <= 1
 x11 <= 1
 s_S2_T <= 1
Binaries
 o_S1_M
 o_M_S1
 o_S2_M
 o_M_S2
 o_M_T
 o_T_M
End
