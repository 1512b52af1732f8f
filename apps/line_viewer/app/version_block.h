#pragma once
// The line viewer's version block, as the program file carries it (ORLO_VERSION_BLOCK in the program's
// main source). The internal name and the product version are what the project database's version rows
// know the program by, so the product version is written as the database reads versions.

#define TREVAN_VERSION_BLOCK_TEXT                                               \
    "FILEVERSION=3,3,0,0\n"                                                     \
    "PRODUCTVERSION=3,3,0,0\n"                                                  \
    "TRANSLATION=040904b0\n"                                                    \
    "040904b0\\Comments=Ground-penetrating radar line viewer.\n"                \
    "040904b0\\CompanyName=Halvex Inc.\n"                                       \
    "040904b0\\FileDescription=GPR line viewer\n"                               \
    "040904b0\\FileVersion=3.3.0.0\n"                                           \
    "040904b0\\InternalName=VQ_Trevan\n"                                        \
    "040904b0\\LegalCopyright=Copyright (C) Halvex Inc. All rights reserved.\n" \
    "040904b0\\PartNumber=TRV-330\n"                                            \
    "040904b0\\ProductName=VQ_Trevan\n"                                         \
    "040904b0\\ProductVersion=3.3.0.0\n"
