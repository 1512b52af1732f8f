#pragma once
// The slice viewer's version block, as the program file carries it (ORLO_VERSION_BLOCK in the program's
// main source). The internal name, the part number and the product version go into the created-by
// records the viewer writes into a grid file, and the product version names the usage figures.

#define KORDEL_VERSION_BLOCK_TEXT                                               \
    "FILEVERSION=2,1,0,0\n"                                                     \
    "PRODUCTVERSION=2,1,0,0\n"                                                  \
    "TRANSLATION=040904b0\n"                                                    \
    "040904b0\\Comments=Ground-penetrating radar grid and slice viewer.\n"      \
    "040904b0\\CompanyName=Halvex Inc.\n"                                       \
    "040904b0\\FileDescription=GPR slice viewer\n"                              \
    "040904b0\\FileVersion=2.1.0.0\n"                                           \
    "040904b0\\InternalName=VQ_Kordel\n"                                        \
    "040904b0\\LegalCopyright=Copyright (C) Halvex Inc. All rights reserved.\n" \
    "040904b0\\PartNumber=KDL-210\n"                                            \
    "040904b0\\ProductName=VQ_Kordel\n"                                         \
    "040904b0\\ProductVersion=2.1.0.0\n"
