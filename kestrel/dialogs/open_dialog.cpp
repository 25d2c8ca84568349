/*
 * Lets the user pick a script file and optional parameters and returns them as one load command.
 * OpenScriptDialog initialises COM and tries the modern file dialog with a parameter edit box. It
 * falls back to the classic dialog when the modern one cannot be created. A chosen shell link is
 * kept unresolved by both dialogs and expanded with ResolveShortcut, a folder target reopens the
 * dialog inside it for at most 32 rounds, and ComposeScriptChoice joins target, link arguments and
 * parameters.
 */
#include "kestrel/dialogs/open_dialog.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "engine/common/message_language.h"
#include "engine/common/paths.h"
#include "engine/platform/platform.h"

namespace orba::kestrel {
namespace {

std::u16string FromWide(const wchar_t* text) {
  // A null pointer gives an empty string rather than constructing a string from null.
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}
// The pointer stays valid only while `text` lives and is not modified.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

struct Choice {
  bool confirmed = false;
  std::u16string file;
  std::u16string parameters;
};

// The modern file dialog with the parameter field; nothing confirmed when
// it cannot be created (`available` then false).
Choice ModernDialog(HWND owner, const std::u16string& folder, bool& available) {
  Choice choice;
  IFileOpenDialog* dialog = nullptr;
  // `available` separates "no modern dialog" from "cancelled", since both leave confirmed false.
  available = SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&dialog)));
  if (!available) return choice;
  COMDLG_FILTERSPEC types[] = {{L"Orbascript Files", L"*.obx"}};
  dialog->SetFileTypes(1, types);
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // With no validation and no link dereferencing, a chosen .lnk comes back as the link itself so
  // its arguments can be read, and the path need not exist.
  dialog->SetOptions((options | FOS_NOVALIDATE | FOS_NODEREFERENCELINKS) & ~FOS_PATHMUSTEXIST);
  if (!folder.empty()) {
    IShellItem* start = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(Wide(folder), nullptr, IID_PPV_ARGS(&start)))) {
      dialog->SetFolder(start);
      start->Release();
    }
    // Clears the name field so the dialog opens in the folder with no preselected file.
    dialog->SetFileName(L"");
  }
  IFileDialogCustomize* customize = nullptr;
  // Without the customisation interface the dialog still works, only without the parameter box;
  // `customize` then stays null and is skipped below.
  if (SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(&customize)))) {
    std::u16string label = Msg(u"パラメータ(&M):", u"Parameter(&M):");
    customize->StartVisualGroup(kParameterGroupId, Wide(label));
    customize->AddEditBox(kParameterEditId, L"");
    customize->EndVisualGroup();
  }
  // Show fails on Cancel, so the result and the parameter text are read only after a confirmed
  // choice.
  if (SUCCEEDED(dialog->Show(owner))) {
    IShellItem* result = nullptr;
    if (SUCCEEDED(dialog->GetResult(&result))) {
      PWSTR path = nullptr;
      // Only a file-system path confirms the choice; an item without one leaves it unconfirmed.
      if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        choice.confirmed = true;
        choice.file = FromWide(path);
        CoTaskMemFree(path);
      }
      result->Release();
    }
    if (customize) {
      WCHAR* text = nullptr;
      if (SUCCEEDED(customize->GetEditBoxText(kParameterEditId, &text)) && text) {
        choice.parameters = FromWide(text);
        CoTaskMemFree(text);
      }
    }
  }
  if (customize) customize->Release();
  dialog->Release();
  return choice;
}

// The classic dialog, where the modern one is missing: no parameter field.
Choice ClassicDialog(HWND owner, const std::u16string& folder) {
  Choice choice;
  choice.file = ClassicScriptFileDialog(owner, folder, false);
  // Empty text on Cancel is the only signal the classic dialog gives.
  choice.confirmed = !choice.file.empty();
  return choice;
}

bool IsShellLink(const std::u16string& path) {
  // Only three spellings of the extension are recognised: .lnk, .LNK and .Lnk.
  return path.size() > 4 && (path.ends_with(u".lnk") || path.ends_with(u".LNK") || path.ends_with(u".Lnk"));
}

}  // namespace

std::u16string ClassicScriptFileDialog(HWND owner, const std::u16string& folder, bool save) {
  // The file name buffer holds up to MAX_PATH * 4 characters, including the terminator.
  wchar_t file[MAX_PATH * 4] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  // The literal's implicit null after the explicit one ends the filter list with the required
  // double null.
  dialog.lpstrFilter = L"Orbascript Files (*.obx)\0*.obx\0";
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH * 4;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : Wide(folder);
  dialog.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
  if (save) {
    // When saving, a name typed without an extension gets .OBX and its folder must exist; when
    // opening, links are returned as links.
    dialog.lpstrDefExt = L"OBX";
    dialog.Flags |= OFN_PATHMUSTEXIST;
  } else {
    dialog.Flags |= OFN_NODEREFERENCELINKS;
  }
  return (save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog)) ? FromWide(file) : std::u16string();
}

std::u16string ComposeScriptChoice(std::u16string_view target, std::u16string_view linkArguments,
                                   std::u16string_view parameters) {
  std::u16string result(target);
  result += linkArguments;
  // linkArguments is appended as is and so carries its own leading blank. With target C:\W\A.OBX,
  // link arguments " x" and parameters "y z", the result is "C:\W\A.OBX x y z".
  if (!parameters.empty()) result.append(u" ").append(parameters);
  return result;
}

std::u16string OpenScriptDialog(HWND owner) {
  // COM is uninitialised at the end only when this call succeeded, which keeps the two calls
  // balanced.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::u16string folder, result;
  // Each round shows one dialog. A folder target moves on to another round, and 32 rounds without
  // a file end with an empty result.
  for (int round = 0; round < 32; ++round) {
    bool available = false;
    Choice choice = ModernDialog(owner, folder, available);
    if (!available) choice = ClassicDialog(owner, folder);
    if (!choice.confirmed) break;
    std::u16string target = choice.file;
    // Only a shell link contributes arguments; any other file gets none.
    std::u16string arguments = IsShellLink(target) ? ResolveShortcut(target) : u"";
    // A link to a folder: look inside it.
    if (!platform::FileExists(target) && platform::DirectoryExists(target)) {
      folder = target;
      continue;
    }
    result = ComposeScriptChoice(target, arguments, choice.parameters);
    break;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return result;
}

}  // namespace orba::kestrel
