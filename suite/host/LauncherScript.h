// The launcher's script: user actions, one per line, parsed into actions and run against the
// plug-in's form. The syntax is described at the top of LauncherScript.cpp and in README.md.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Variant.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/vcl/Events.h"

namespace vcl {
class TCustomForm;
class TControl;
}  // namespace vcl

namespace suite {

enum class TScriptVerb {
  Focus,       // focus NAME
  Type,        // type TEXT
  Key,         // key KEY [KEY ...]
  Click,       // click NAME
  Answer,      // answer BUTTON
  Lookup,      // lookup FILTER [CODE ...] | lookup cancel
  Date,        // date YYYYMMDD | date cancel
  Prompt,      // prompt TEXT | prompt cancel
  Print,       // print NAME
  Where,       // where NAME
  Execute,     // execute MODE [SCHEME VALUE ...]
  Message,     // message TYPE MODE [SCHEME VALUE ...]
  Screenshot,  // screenshot FILE
  Wait,        // wait MILLISECONDS
  Close,       // close
};

struct TKeyStroke {
  std::uint16_t key = 0;
  vcl::TShiftState shift = 0;
  bool operator==(const TKeyStroke&) const = default;
};

// A value of a host command: a text, or an array of values written in brackets.
struct TScriptValue {
  TScriptValue() = default;
  TScriptValue(std::string value) : text(std::move(value)) {}
  TScriptValue(const char* value) : text(value) {}
  static TScriptValue Array(std::vector<TScriptValue> values) {
    TScriptValue v;
    v.array = true;
    v.items = std::move(values);
    return v;
  }
  bool array = false;
  std::string text;  // UTF-8
  std::vector<TScriptValue> items;
  bool operator==(const TScriptValue&) const = default;
};

struct TScriptAction {
  int line = 0;
  TScriptVerb verb = TScriptVerb::Close;
  std::string name;  // control, button or file name; the text for Type (UTF-8)
  std::vector<TKeyStroke> keys;
  int number = 0;  // Execute: mode; Message: message type; Wait: milliseconds
  int mode = 0;    // Message: the command's mode
  bool hasScheme = false;
  bool scheme = false;  // the scheme flag of the command
  std::vector<TScriptValue> values;
  std::vector<std::string> codes;  // Lookup: the rows to pick
  bool cancel = false;             // Lookup, Date, Prompt: cancel the window
};

// One parsed line: an action, nothing (blank or comment), or an error text.
struct TScriptLine {
  enum class TKind { Empty, Action, Error } kind = TKind::Empty;
  TScriptAction action;
  std::string error;
};

TScriptLine ParseScriptLine(std::string_view text, int lineNumber);

// A key as the script names it: "Enter", "F1", "Ctrl+Tab", "Ctrl+Alt+V", "a"; false when the
// name is not known.
bool ParseKeyName(std::string_view name, TKeyStroke& stroke);

// Reads a script file into its lines; false (with `error`) when it cannot be read.
bool ReadScriptFile(const std::string& path, std::vector<std::string>& lines, std::string& error);

// What a script acts on: the launcher with its plug-in.
class TScriptTarget {
 public:
  virtual ~TScriptTarget() = default;
  // The form the user sees: the active form, else the plug-in's form; null when none shows.
  virtual vcl::TCustomForm* TargetForm() = 0;
  // Queues `button` as the answer to the next dialog.
  virtual void QueueAnswer(const std::string& button) = 0;
  // Queues the answer to the next lookup window: type `filter` (UTF-8), pick the rows with
  // these codes, OK; or Cancel.
  virtual void QueueLookup(const std::string& filter, const std::vector<std::string>& codes,
                           bool cancel) = 0;
  // Queues the answer to the next date picker: the day `yyyymmdd`, OK; or Cancel.
  virtual void QueueDate(const std::string& yyyymmdd, bool cancel) = 0;
  // Queues the answer to the next text prompt: `text` (UTF-8) in its edit, OK; or Cancel.
  virtual void QueuePrompt(const std::string& text, bool cancel) = 0;
  // The controller's Execute and HandleMessage.
  virtual std::int32_t Execute(const vcl::Variant& command) = 0;
  virtual std::int32_t HandleMessage(std::int32_t type, const vcl::Variant& data) = 0;
};

// The host command of an Execute or HandleMessage action: [mode] or
// [mode, [scheme flag, [values...]]]; texts in the ANSI code page, arrays as variant arrays.
vcl::Variant HostCommand(int mode, bool hasScheme, bool scheme,
                         const std::vector<TScriptValue>& values);

// The answer to a modal form that asks for a text: `text` into its first edit (in tab
// order), then its default button when `ok`, else its cancel button.
vcl::TScriptedUser::Action TextPromptAction(const vcl::AnsiString& text, bool ok);

// What `print` shows of a control: its text, or for a list view its rows (caption and
// sub-items separated by " | "), one per line after "NAME: N rows". UTF-8.
std::string DescribeControl(const vcl::TControl& control);

// Runs one action and then handles pending messages. Problems (no such control, a control
// that cannot take the focus or the keys, an exception from the plug-in) are written to `out`
// as "script line N: ..." and give false; the caller goes on with the next line.
bool RunScriptAction(const TScriptAction& action, TScriptTarget& target, std::ostream& out);

}  // namespace suite
