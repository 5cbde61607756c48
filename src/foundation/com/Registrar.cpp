/*
 * Adds or removes registry keys as a small script embedded in the module describes them.
 * RunRegistryScript loads the text, ScriptParser turns it into a tree of Entry with the
 * replacements filled in, and Add or Remove walks that tree. Parsing ends before the registry is
 * touched, so a syntax error or an unknown replacement changes nothing. A registry failure throws
 * midway and leaves the earlier steps done.
 */
#include "foundation/com/Registrar.h"

#include <iomanip>
#include <optional>
#include <sstream>
#include <vector>

#include "foundation/Handle.h"
#include "foundation/Module.h"
#include "foundation/WideText.h"
#include "foundation/com/Error.h"

namespace tarsk::com {
namespace {

using UniqueKey = UniqueHandle<HKEY, RegCloseKey>;

// entry := ["NoRemove" | "ForceRemove" | "val"] name ["=" "s" text] ["{" entry... "}"]
struct Entry {
    // Removal deletes a Key once it has no subkeys left, leaves a KeptKey in place, and takes an
    // OwnedKey with all that is below it. Adding an OwnedKey clears it first as well.
    enum class Kind { Key, KeptKey, OwnedKey, Value };

    Kind kind = Kind::Key;
    std::wstring name;
    std::optional<std::wstring> text;
    std::vector<Entry> children;
};

class ScriptParser {
public:
    ScriptParser(const std::wstring& script, const Replacements& replacements)
        : m_script(script), m_replacements(replacements)
    {
        // Reads the first token ahead, since Accept and Take work on the token already in m_token.
        Take();
    }

    Entry ParseEntry()
    {
        Entry entry;
        if (Accept(L"NoRemove"))
            entry.kind = Entry::Kind::KeptKey;
        else if (Accept(L"ForceRemove"))
            entry.kind = Entry::Kind::OwnedKey;
        else if (Accept(L"val"))
            entry.kind = Entry::Kind::Value;

        entry.name = Expand(Take());
        if (entry.name.empty())  // would name the parent key, and remove it
            TARSK_THROW(SELFREG_E_CLASS);
        if (Accept(L"=") && Accept(L"s"))
            entry.text = Expand(Take());
        if (Accept(L"{")) {
            // A script that ends before the closing brace does not loop forever: the next name is
            // empty, and ParseEntry throws.
            while (!Accept(L"}"))
                entry.children.push_back(ParseEntry());
        }
        return entry;
    }

private:
    std::wstring Take()
    {
        std::wstring next;
        m_script >> std::quoted(next, L'\'');
        return std::exchange(m_token, std::move(next));
    }

    bool Accept(std::wstring_view token) { return m_token == token && !Take().empty(); }

    // A replacement fills a whole token, so nothing in a path can pass for syntax.
    std::wstring Expand(const std::wstring& token) const
    {
        // %MODULE% has 8 characters, so substr(1, 6) gives MODULE. A name that is not in the map
        // throws.
        return token.starts_with(L'%') ? m_replacements.at(token.substr(1, token.size() - 2)) : token;
    }

    std::wistringstream m_script;
    const Replacements& m_replacements;
    std::wstring m_token;
};

std::wstring LoadScript(HRSRC resource)
{
    const HMODULE module = GetThisModule();
    return Utf8ToWide(
        {static_cast<const char*>(LockResource(LoadResource(module, resource))), SizeofResource(module, resource)});
}

void CheckStatus(LSTATUS status)
{
    TARSK_CHECK(HRESULT_FROM_WIN32(status));
}

void CheckRemoval(LSTATUS status)
{
    // What is already gone counts as removed, so a removal can be repeated or follow a partial
    // registration.
    if (status != ERROR_FILE_NOT_FOUND)
        CheckStatus(status);
}

// A null name sets the key's default value. The byte count includes the terminator: two characters
// give (2 + 1) * 2 = 6.
void SetText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    CheckStatus(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
}

void Add(HKEY parent, const Entry& entry)
{
    if (entry.kind == Entry::Kind::Value)
        return SetText(parent, entry.name.c_str(), entry.text.value_or(L""));
    if (entry.kind == Entry::Kind::OwnedKey)
        CheckRemoval(RegDeleteTreeW(parent, entry.name.c_str()));

    UniqueKey key;
    CheckStatus(
        RegCreateKeyExW(parent, entry.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr));
    if (entry.text)
        SetText(key.Get(), nullptr, *entry.text);
    for (const Entry& child : entry.children)
        Add(key.Get(), child);
}

void Remove(HKEY parent, const Entry& entry)
{
    if (entry.kind == Entry::Kind::Value)
        return CheckRemoval(RegDeleteValueW(parent, entry.name.c_str()));
    if (entry.kind == Entry::Kind::OwnedKey)
        return CheckRemoval(RegDeleteTreeW(parent, entry.name.c_str()));

    UniqueKey key;
    CheckRemoval(RegOpenKeyExW(parent, entry.name.c_str(), 0, KEY_ALL_ACCESS, key.Put()));
    if (!key)
        return;
    // Children go first, so the count below sees only the subkeys that are left. RegDeleteKeyW
    // would fail on a key that still has one.
    for (const Entry& child : entry.children)
        Remove(key.Get(), child);

    // A key in which others have put keys of their own stays.
    DWORD subkeys = 0;
    CheckStatus(RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr));
    if (entry.kind == Entry::Kind::Key && subkeys == 0)
        CheckRemoval(RegDeleteKeyW(parent, entry.name.c_str()));
}

}  // namespace

void RunRegistryScript(int resourceId, const Replacements& replacements, Registration registration)
{
    const HRSRC resource = FindResourceA(GetThisModule(), MAKEINTRESOURCEA(resourceId), "REGISTRY");
    if (!resource)
        return;
    const Entry root = ScriptParser(LoadScript(resource), replacements).ParseEntry();
    // The root entry only groups the others: its own name and text are not used.
    for (const Entry& entry : root.children)
        (registration == Registration::Add ? Add : Remove)(HKEY_CLASSES_ROOT, entry);
}

}  // namespace tarsk::com
