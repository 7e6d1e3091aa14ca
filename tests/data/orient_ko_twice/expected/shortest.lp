Maximize
 obj: s_A_C + s_A_C~2
Subject To
 c1: o_A_B + o_B_A <= 1
 c2: o_B_C + o_C_B <= 1
 c3: x5 - o_A_B <= 0
 c4: x6 - o_B_C <= 0
 c5: x6 - x5 <= 0
 c6: s_A_C - x6 <= 0
 c7: s_A_C~2 - x6 <= 0
Bounds
 x5 <= 1
 x6 <= 1
 s_A_C <= 1
 s_A_C~2 <= 1
Binaries
 o_A_B
 o_B_A
 o_B_C
 o_C_B
End
