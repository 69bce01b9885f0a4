// The installer's own copies of std::string and std::wstring. libstdc++
// declares them extern templates, so every member the program calls comes
// from the runtime's string-inst.o or wstring-inst.o, and ld then keeps
// each whole (about 68 KB) because it keeps every .eh_frame and the
// functions it names. Instantiated here, the members are the same header
// code, and link-time optimisation keeps only those something calls.
// Linked into installer.exe only.
#include <string>

template class std::basic_string<char>;
template class std::basic_string<wchar_t>;
