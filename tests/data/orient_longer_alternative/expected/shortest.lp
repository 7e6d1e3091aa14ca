Maximize
 obj: s_S_T
Subject To
 c1: o_S_A + o_A_S <= 1
 c2: o_A_B + o_B_A <= 1
 c3: o_B_T + o_T_B <= 1
 c4: o_S_C + o_C_S <= 1
 c5: o_C_T + o_T_C <= 1
 c6: x11 - o_S_C <= 0
 c7: x12 - o_C_T <= 0
 c8: x12 - x11 <= 0
 c9: s_S_T - x12 <= 0
Bounds
 x11 <= 1
 x12 <= 1
 s_S_T <= 1
Binaries
 o_S_A
 o_A_S
 o_A_B
 o_B_A
 o_B_T
 o_T_B
 o_S_C
 o_C_S
 o_C_T
 o_T_C
End
