Maximize
 obj: s_A_C + s_A_D
Subject To
 keep: o_C_D + o_D_C <= 1
 c2: o_A_B + o_B_A <= 1
 c3: o_B_C + o_C_B <= 1
 c4: x7 - o_C_D <= 0
 c5: x8 - o_A_B <= 0
 c6: x9 - o_B_C <= 0
 c7: x9 - x8 <= 0
 c8: x7 - x9 <= 0
 c9: s_A_C - x9 <= 0
 c10: s_A_D - x7 <= 0
Bounds
 x7 <= 1
 x8 <= 1
 x9 <= 1
 s_A_C <= 1
 s_A_D <= 1
Binaries
 o_C_D
 o_D_C
 o_A_B
 o_B_A
 o_B_C
 o_C_B
End
