Maximize
 obj: 0 o_A_B
Subject To
 c1: o_A_B + o_B_A <= 1
Bounds
Binaries
 o_A_B
 o_B_A
End
