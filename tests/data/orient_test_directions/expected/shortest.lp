Maximize
 obj: s_S_A + s_C_B
Subject To
 keep: o_S_A + o_A_S <= 1
 keep~2: o_B_C + o_C_B <= 1
 keep~3: o_D_E + o_E_D <= 1
 c4: x7 - o_S_A <= 0
 c5: s_S_A - x7 <= 0
 c6: x9 - o_C_B <= 0
 c7: s_C_B - x9 <= 0
Bounds
 x7 <= 1
 s_S_A <= 1
 x9 <= 1
 s_C_B <= 1
Binaries
 o_S_A
 o_A_S
 o_B_C
 o_C_B
 o_D_E
 o_E_D
End
