Maximize
 obj: s_P1_P2 + s_P1_P2~2 + s_P3_P4
Subject To
 c1: o_P1_P2 <= 1
 c2: o_P3_P4 <= 1
 c3: x3 - o_P1_P2 <= 0
 c4: s_P1_P2 - x3 <= 0
 c5: s_P1_P2~2 - x3 <= 0
 c6: x6 - o_P3_P4 <= 0
 c7: s_P3_P4 - x6 <= 0
Bounds
 x3 <= 1
 s_P1_P2 <= 1
 s_P1_P2~2 <= 1
 x6 <= 1
 s_P3_P4 <= 1
Binaries
 o_P1_P2
 o_P3_P4
End
