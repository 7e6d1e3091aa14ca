Maximize
 obj: s_S_T
Subject To
 c1: o_S_A + o_A_S <= 1
 c2: o_A_T + o_T_A <= 1
 c3: o_S_B + o_B_S <= 1
 c4: o_B_T + o_T_B <= 1
 c5: x9 - o_S_A <= 0
 c6: x10 - o_A_T <= 0
 c7: x11 - o_S_B <= 0
 c8: x12 - o_B_T <= 0
 c9: x10 - x9 <= 0
 c10: x12 - x11 <= 0
 c11: s_S_T - x10 - x12 <= 0
Bounds
 x9 <= 1
 x10 <= 1
 x11 <= 1
 x12 <= 1
 s_S_T <= 1
Binaries
 o_S_A
 o_A_S
 o_A_T
 o_T_A
 o_S_B
 o_B_S
 o_B_T
 o_T_B
End
