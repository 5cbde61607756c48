/*
 * Takes a snapshot of another thread's stack and turns its addresses into function names. Sample
 * suspends the thread, copies its registers and stack, resumes it and only then unwinds, over the
 * copy. NameOf finds the module of an address and looks up the offset in that module's table of
 * names, which is built on first use and then kept, with a mutex around both steps.
 */
#include "system/CallStack.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cxxabi.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/Handle.h"

namespace tarsk::test {
namespace {

// Bounds the walk through a deep recursion, or through frames whose unwinding leads nowhere.
constexpr size_t kMostFrames = 64;

std::string Demangle(const std::string& name)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    // A name that is not a mangled C++ one, such as that of a C function, gives a status other
    // than zero and is returned as it is.
    return status == 0 ? plain.get() : name;
}

// The functions of one module by their offset: from the symbol table of its file or of the ".debug" file beside it,
// which keeps the symbols of a stripped file, or else from its exports.
class ModuleNames {
public:
    explicit ModuleNames(HMODULE module)
    {
        wchar_t path[MAX_PATH] = L"";
        GetModuleFileNameW(module, path, MAX_PATH);
        for (const std::wstring& file : {std::wstring(path), std::wstring(path) + L".debug"}) {
            if (m_names.empty())
                ReadSymbols(file);
        }
        if (m_names.empty()) {
            // The exports are read from the loaded image, where a relative address is simply an
            // offset from the module's start. The symbols above are not loaded with it and need
            // the file.
            const auto* image = reinterpret_cast<const std::byte*>(module);
            ReadExports(image, *reinterpret_cast<const IMAGE_NT_HEADERS*>(
                                   image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew));
        }
    }

    std::string Find(uintptr_t offset) const
    {
        // The function sought is the last that starts at or before the offset: with starts at
        // 0x1000 and 0x1400, 0x13ff belongs to the first and 0x1400 to the second. Sizes are not
        // known, so an offset beyond the last function still gets its name. One before the first
        // gives an empty string.
        const auto after = m_names.upper_bound(offset);
        return after == m_names.begin() ? std::string() : Demangle(std::prev(after)->second);
    }

private:
    void ReadSymbols(const std::wstring& path)
    {
        std::ifstream stream(path.c_str(), std::ios::binary);
        IMAGE_DOS_HEADER dos{};
        IMAGE_NT_HEADERS headers{};
        stream.read(reinterpret_cast<char*>(&dos), sizeof dos);
        stream.seekg(dos.e_lfanew);
        stream.read(reinterpret_cast<char*>(&headers), sizeof headers);
        const IMAGE_FILE_HEADER& file = headers.FileHeader;
        // A stream stays failed after its first error, so this one test also covers a file that is
        // absent or too short for its headers.
        if (!stream || file.PointerToSymbolTable == 0 || file.NumberOfSymbols == 0)
            return;
        std::vector<IMAGE_SECTION_HEADER> sections(file.NumberOfSections);
        // The section table follows the optional header, whose length is stated in the file
        // header.
        stream.seekg(dos.e_lfanew + offsetof(IMAGE_NT_HEADERS, OptionalHeader) + file.SizeOfOptionalHeader);
        stream.read(reinterpret_cast<char*>(sections.data()),
                    std::streamsize{sizeof(IMAGE_SECTION_HEADER)} * sections.size());

        std::vector<IMAGE_SYMBOL> symbols(file.NumberOfSymbols);
        stream.seekg(file.PointerToSymbolTable);
        stream.read(reinterpret_cast<char*>(symbols.data()), std::streamsize{IMAGE_SIZEOF_SYMBOL} * symbols.size());
        // The string table follows the last symbol directly and begins with its own size, those
        // four bytes included. They are left as zeros in the string, so that the offsets in the
        // symbols fit unchanged and the first name is at 4. A smaller size is taken as 4, an empty
        // table.
        uint32_t stringsSize = 0;
        stream.read(reinterpret_cast<char*>(&stringsSize), sizeof stringsSize);
        std::string strings(std::max<uint32_t>(stringsSize, 4), '\0');
        stream.read(strings.data() + 4, std::max<uint32_t>(stringsSize, 4) - 4);
        if (!stream)
            return;

        // Auxiliary records take up places in the same table: a symbol at 10 with one of them is
        // followed by the symbol at 12.
        for (size_t index = 0; index < symbols.size(); index += 1 + symbols[index].NumberOfAuxSymbols) {
            const IMAGE_SYMBOL& symbol = symbols[index];
            // Sections are counted from 1. Zero marks an undefined symbol and negative numbers are
            // special ones, neither of which has an address in a section.
            if (!ISFCN(symbol.Type) || symbol.SectionNumber <= 0 || symbol.SectionNumber > file.NumberOfSections)
                continue;
            // A name of up to eight bytes stands in the symbol itself, without a terminator when
            // it fills all eight. Otherwise the first half is zero and the second is an offset
            // into the string table, held within its bounds here.
            const std::string name =
                symbol.N.Name.Short != 0
                    ? std::string(reinterpret_cast<const char*>(symbol.N.ShortName),
                                  strnlen(reinterpret_cast<const char*>(symbol.N.ShortName), 8))
                    : std::string(strings.c_str() + std::min<size_t>(symbol.N.Name.Long, strings.size() - 1));
            // The sum is the offset from the module's start, as Find expects it. Of several names
            // for one address the first stays.
            m_names.emplace(sections[symbol.SectionNumber - 1].VirtualAddress + symbol.Value, name);
        }
    }

    void ReadExports(const std::byte* image, const IMAGE_NT_HEADERS& headers)
    {
        const IMAGE_DATA_DIRECTORY& directory = headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        if (directory.Size == 0)
            return;
        const auto& exports = *reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(image + directory.VirtualAddress);
        const auto* names = reinterpret_cast<const DWORD*>(image + exports.AddressOfNames);
        const auto* ordinals = reinterpret_cast<const WORD*>(image + exports.AddressOfNameOrdinals);
        const auto* functions = reinterpret_cast<const DWORD*>(image + exports.AddressOfFunctions);
        // Names and ordinals run in parallel, but the functions have an order of their own: name 3
        // with ordinal 7 belongs to function 7.
        for (DWORD index = 0; index < exports.NumberOfNames; ++index)
            m_names.emplace(functions[ordinals[index]], reinterpret_cast<const char*>(image + names[index]));
    }

    std::map<uintptr_t, std::string> m_names;
};

HMODULE ModuleOf(void* address)
{
    HMODULE module = nullptr;
    // The module's reference count is left alone, so there is nothing to free afterwards.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<const wchar_t*>(address), &module);
    return module;
}

std::wstring FileNameOf(HMODULE module)
{
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring_view whole(path);
    return std::wstring(whole.substr(whole.find_last_of(L"\\/") + 1));
}

}  // namespace

uintptr_t StackSampler::ThisStackBase()
{
    return reinterpret_cast<uintptr_t>(reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase);
}

// The base must come from ThisStackBase, called on the thread to be sampled. That thread must not
// be the caller, which would suspend itself and never reach ResumeThread.
std::vector<void*> StackSampler::Sample(DWORD threadId, uintptr_t stackBase)
{
    const UniqueKernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, threadId));
    if (!thread || SuspendThread(thread.Get()) == static_cast<DWORD>(-1))
        return {};
    // From here to ResumeThread nothing may allocate, since the stopped thread may hold the heap's
    // lock. That is why the buffer exists beforehand.
    CONTEXT context{.ContextFlags = CONTEXT_FULL};
    const bool hasContext = GetThreadContext(thread.Get(), &context);
    const uintptr_t stackTop = context.Rsp;
    // Stacks grow downwards, so the part in use runs from Rsp up to the base. At most the
    // innermost 1 MiB is copied; without a context the size is 0, and the thread is still resumed.
    const size_t size = hasContext && stackTop < stackBase ? std::min(m_copy.size(), stackBase - stackTop) : 0;
    std::memcpy(m_copy.data(), reinterpret_cast<const void*>(stackTop), size);
    ResumeThread(thread.Get());

    // The unwinding reads the copy, so a pointer into the stack is moved there.
    const auto copyStart = reinterpret_cast<uintptr_t>(m_copy.data());
    // Eight bytes must fit, as a return address is read from there.
    const auto isInCopy = [&](uintptr_t value) { return value >= copyStart && value + 8 <= copyStart + size; };
    const auto move = [&](DWORD64& value) {
        if (value >= stackTop && value < stackTop + size)
            value = value - stackTop + copyStart;
    };
    move(context.Rsp);
    move(context.Rbp);

    std::vector<void*> frames;
    while (size > 0 && context.Rip != 0 && isInCopy(context.Rsp) && frames.size() < kMostFrames) {
        frames.push_back(reinterpret_cast<void*>(context.Rip));
        DWORD64 imageBase = 0;
        if (RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr)) {
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData, &establisher,
                             nullptr);
        } else {
            // On x64 a function without unwind data is a leaf that has not moved the stack
            // pointer, so the return address lies right at Rsp.
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += 8;
        }
        // Registers restored from the copy hold addresses of the original stack again, so they are
        // moved after each frame. One that already points into the copy is left as it is.
        move(context.Rsp);
        move(context.Rbp);
    }
    return frames;
}

std::string NameOf(void* address)
{
    static std::mutex lock;
    static std::map<HMODULE, ModuleNames> modules;

    const HMODULE module = ModuleOf(address);
    if (!module)
        return "?";
    const auto offset = static_cast<uintptr_t>(static_cast<char*>(address) - reinterpret_cast<char*>(module));
    std::string name = [&] {
        const std::scoped_lock guard(lock);
        // A return address points behind its call. If the call is the last instruction of a
        // function, that is already the start of the next one, so the byte before is looked up.
        return modules.try_emplace(module, module).first->second.Find(offset - 1);
    }();
    if (!name.empty())
        return name;
    const std::wstring file = FileNameOf(module);
    char text[MAX_PATH + 32];
    std::snprintf(text, sizeof text, "%ls+0x%zx", file.c_str(), offset);
    return text;
}

bool IsIn(void* address, const wchar_t* module)
{
    // Without the first test, an address outside every module would match the name of a module
    // that is not loaded, both being null.
    const HMODULE found = ModuleOf(address);
    return found && found == GetModuleHandleW(module);
}

}  // namespace tarsk::test
