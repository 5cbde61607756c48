# Usage: cmake -DINPUT=file -DOUTPUT=file -P ModernizeHeader.cmake
# Turns a header written by widl into one that suits C++.
file(READ ${INPUT} text)

# An enumeration holds any 32-bit value, since a caller may pass one that has no name.
string(REGEX REPLACE "typedef enum ([A-Za-z0-9]+) {" "typedef enum \\1 : int {" text "${text}")

# An identifier is a constant, with no library to link.
set(number " *(0x[0-9a-f]+)")
string(REGEX REPLACE "DEFINE_GUID\\(([A-Za-z0-9_]+),${number},${number},${number}, *([^)]+)\\)"
                     "inline constexpr GUID \\1 = {\\2, \\3, \\4, {\\5}}" text "${text}")

# A coclass gives only its CLSID: its name belongs to the class that implements it.
string(REGEX REPLACE "typedef class [A-Za-z0-9]+ [A-Za-z0-9]+;" "" text "${text}")
string(REGEX REPLACE "class DECLSPEC_UUID[^\n]*\n#ifdef __CRT_UUID_DECL\n[^\n]*\n#endif" "" text "${text}")

file(WRITE ${OUTPUT} "${text}")
