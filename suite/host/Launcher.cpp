/*
 * Runs one plug-in program, either headless or on a display. It parses the command line, prepares
 * the installation folder with its registry file, ini files and suite database, and registers and
 * links the libraries built beside the launcher. Then it finds or links the plug-in, loads it and
 * gets its controller. RunLauncher connects the controller to a THost, an event sink and a hidden
 * host window, initializes and shows the form, and replays the script through TRun and
 * TLauncherUser. It then handles messages until the form is freed, closing or freeing the form
 * itself once nothing more happens.
 */
#include "suite/host/Launcher.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <system_error>

#include "lib/StewardINI.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Library.h"
#include "platform/rtl/MessageQueue.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/window/WindowPresentation.h"
#include "platform/vcl/Input.h"
#include "platform/vcl/StdCtrls.h"
#include "plugin/DLLBaseCtrller.h"
#include "suite/appserver/JobList.h"
#include "suite/appserver/JobRunner.h"
#include "suite/db/SuiteDb.h"
#include "suite/host/DatePicker.h"
#include "suite/host/HostObject.h"
#include "suite/host/LauncherScript.h"
#include "suite/host/LookupWindow.h"

namespace suite {

namespace fs = std::filesystem;

namespace {

// Idle time after which, with nobody left to act, the launcher closes the form itself.
constexpr int kIdleMs = 300;
// The longest wait for the window system before the model's messages and timers run again.
constexpr int kWindowTickMs = 15;

// Texts of the catalogue and of the forms are GB2312 bytes.
std::string Utf8Of(const vcl::AnsiString& gb) {
  return vcl::WideToUtf8(vcl::CodePageToWide(gb, 936));
}

// An existing file is never overwritten, so edits to the installation's files survive later runs;
// an error from exists() counts as missing and the write is tried. The stream state after close
// covers both open and write failures.
bool WriteIfMissing(const fs::path& file, const std::string& text, std::string& error) {
  std::error_code ec;
  if (fs::exists(file, ec)) return true;
  std::ofstream out(file, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    error = "cannot write \"" + file.string() + "\"";
    return false;
  }
  return true;
}

// Registers a library built beside the launcher under `progID` in the installation's registry
// file: the application server (ReportCounterS.so), so that a form configured with the local
// marker creates the server in-process, and the job-queue manager (QueueManagerC.so) that
// opens the reports of local runs. An entry naming another file is superseded by a later one;
// a UTF-16 file (as the registry editor writes it) is left to its owner.
void RegisterLibrary(const fs::path& registryFile, const char* fileName, const std::string& progID,
                     std::ostream& out) {
  std::error_code ec;
  const fs::path library = fs::path(vcl::GetHostProgramPath()).parent_path() / fileName;
  // With no library beside the launcher, nothing is registered.
  if (!fs::is_regular_file(library, ec)) return;
  const std::string path = fs::canonical(library, ec).string();
  vcl::TRegistry registry;
  registry.RootKey = vcl::HKEY_CLASSES_ROOT;
  // Already registered to this exact path: nothing is appended, so repeated runs do not grow the
  // file.
  if (registry.OpenKeyReadOnly(progID + "\\InprocServer32") && registry.ReadUtf8String("") == path)
    return;
  // FF FE is the UTF-16 little-endian byte order mark; a missing or shorter file leaves the bytes
  // zero and is appended to.
  char bom[2] = {};
  std::ifstream(registryFile, std::ios::binary).read(bom, 2);
  if (bom[0] == '\xff' && bom[1] == '\xfe') return;
  // Appended, so the new entry comes after any older entry for the same key.
  std::ofstream file(registryFile, std::ios::app | std::ios::binary);
  file << "\r\n[HKEY_CLASSES_ROOT\\" << progID << "\\InprocServer32]\r\n@=\""
       << vcl::RegistryFileText(path) << "\"\r\n";
  // The registration is reported only when the flush succeeds.
  if (file.flush()) out << "registered: " << progID << " -> " << path << std::endl;
}

// Names a modal result for the log; any other value, mrNone included, prints "none".
const char* ResultName(int modalResult) {
  switch (modalResult) {
    case vcl::mrOk:
      return "OK";
    case vcl::mrCancel:
      return "Cancel";
    case vcl::mrAbort:
      return "Abort";
    case vcl::mrRetry:
      return "Retry";
    case vcl::mrIgnore:
      return "Ignore";
    case vcl::mrYes:
      return "Yes";
    case vcl::mrNo:
      return "No";
    case vcl::mrAll:
      return "All";
    case vcl::mrNoToAll:
      return "NoToAll";
    case vcl::mrYesToAll:
      return "YesToAll";
    default:
      return "none";
  }
}

// The headless user of the launcher: answers dialogs with the script's answers and prints
// each dialog with its caption, message and answer. A dialog without a scripted answer gets
// its cancel button (else its default button, else the cancel result).
class TLauncherUser : public vcl::TScriptedUser {
 public:
  explicit TLauncherUser(std::ostream& out) : out_(out) {}

  // Queues an answer that clicks the component named button when it is a visible, enabled control;
  // otherwise the miss is printed and the dialog gets the default answer, so a wrong script line
  // cannot leave a modal form open.
  void QueueButton(const std::string& button) {
    Answer([this, button](vcl::TCustomForm& form) {
      auto* control = dynamic_cast<vcl::TControl*>(form.FindComponent(button));
      if (control && control->Visible() && control->Enabled()) {
        vcl::ClickControl(control);
      } else {
        out_ << "  the dialog has no button \"" << button << "\"" << std::endl;
        AnswerByDefault(form);
      }
    });
  }

  bool RunModal(vcl::TCustomForm& form) override {
    // Taken before any default answer is queued below, so it tells whether the script supplied
    // this dialog's answer.
    const bool scripted = PendingAnswers() > 0;
    auto* message = dynamic_cast<vcl::TControl*>(form.FindComponent("Message"));
    if (message)
      out_ << "dialog \"" << Utf8Of(form.Caption()) << "\": " << Utf8Of(message->Caption())
           << std::endl;
    else
      out_ << "form " << form.ClassName() << " \"" << Utf8Of(form.Caption()) << "\"" << std::endl;
    // Every modal form gets an answer, so the run never waits for a person.
    if (!scripted) Answer([](vcl::TCustomForm& f) { AnswerByDefault(f); });
    // The base RunModal appends this form's record, so it lies at the size Shown() had before the
    // call.
    const size_t index = Shown().size();
    const bool result = TScriptedUser::RunModal(form);
    const Record& record = Shown()[index];
    // A form that was answered but ended with mrNone is printed as "closed".
    out_ << "  answer: "
         << (record.Result == vcl::mrNone && record.Answered ? "closed" : ResultName(record.Result))
         << (scripted ? "" : " (unanswered)") << std::endl;
    return result;
  }

 private:
  // Buttons are scanned in component order: the first visible, enabled Cancel button wins over the
  // first Default button, and with neither the modal result is set to cancel directly.
  static void AnswerByDefault(vcl::TCustomForm& form) {
    vcl::TButton* cancel = nullptr;
    vcl::TButton* fallback = nullptr;
    for (int i = 0; i < form.ComponentCount(); ++i) {
      auto* button = dynamic_cast<vcl::TButton*>(form.Components(i));
      if (!button || !button->Visible() || !button->Enabled()) continue;
      if (button->Cancel() && !cancel) cancel = button;
      if (button->Default() && !fallback) fallback = button;
    }
    if (vcl::TButton* chosen = cancel ? cancel : fallback)
      vcl::ClickControl(chosen);
    else
      form.SetModalResult(vcl::mrCancel);
  }

  std::ostream& out_;
};

// The context of the controller's event callback: Call gets it back as void* and prints each event
// code to out.
struct TEventSink {
  std::ostream* out = nullptr;
  static void Call(void* context, std::int32_t code, kv::TDLLBaseController*) {
    *static_cast<TEventSink*>(context)->out << "event " << code << std::endl;
  }
};

// The script's view of the running plug-in: it names the form that actions go to, turns queue
// requests into scripted answers for the launcher's user, and passes commands and messages to the
// controller.
class TRun : public TScriptTarget {
 public:
  TRun(kv::TDLLBaseController* controller, TLauncherUser& user, std::string program)
      : controller_(controller), user_(user), program_(std::move(program)) {}

  vcl::TCustomForm* TargetForm() override {
    // A form the plug-in opened on top, such as a dialog, takes precedence over its main form.
    if (vcl::TCustomForm* active = vcl::Screen()->ActiveForm()) return active;
    return PluginForm();
  }
  vcl::TCustomForm* PluginForm() {
    // Once the form is freed, its handle is no longer looked up.
    if (controller_->IsFormFreed()) return nullptr;
    return vcl::FindFormByHandle(controller_->GetHandle());
  }
  void QueueAnswer(const std::string& button) override { user_.QueueButton(button); }
  void QueueLookup(const std::string& filter, const std::vector<std::string>& codes,
                   bool cancel) override {
    std::vector<vcl::AnsiString> ansiCodes;
    // Script texts are UTF-8 and are converted to the ANSI code page before they reach the
    // dialogs.
    for (const std::string& code : codes) ansiCodes.push_back(vcl::Utf8ToAnsi(code));
    user_.Answer(LookupAction(vcl::Utf8ToAnsi(filter), ansiCodes, !cancel));
  }
  void QueueDate(const std::string& yyyymmdd, bool cancel) override {
    // The script's cancel flag is the inverse of the action's ok flag.
    user_.Answer(DatePickAction(yyyymmdd, !cancel));
  }
  void QueuePrompt(const std::string& text, bool cancel) override {
    user_.Answer(TextPromptAction(vcl::Utf8ToAnsi(text), !cancel));
  }
  std::int32_t Execute(const vcl::Variant& command) override {
    // Commands are sent as [program, command].
    return controller_->Execute(vcl::VarArrayOf({vcl::Variant(program_), command}));
  }
  std::int32_t HandleMessage(std::int32_t type, const vcl::Variant& data) override {
    return controller_->HandleMessage(type, 0, data);
  }

 private:
  kv::TDLLBaseController* controller_;
  TLauncherUser& user_;
  std::string program_;
};

// A failed screenshot is printed but does not change the exit code.
void Screenshot(const std::string& path, std::ostream& out) {
  try {
    vcl::RenderScreenToPng(path);
    out << "screenshot: " << path << std::endl;
  } catch (const std::exception& e) {
    out << "screenshot failed: " << e.what() << std::endl;
  }
}

// Handles pending messages; an exception that escapes a handler is printed, as the
// application object of a desktop program reports it, and the run goes on.
void HandleMessages(std::ostream& out) {
  try {
    vcl::Application()->ProcessMessages();
  } catch (const vcl::Exception& e) {
    out << "exception " << e.ClassName() << ": " << Utf8Of(e.Message()) << std::endl;
  } catch (const std::exception& e) {
    out << "exception: " << e.what() << std::endl;
  }
}

// A display counts only when DISPLAY or WAYLAND_DISPLAY holds a non-empty value.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

// The launcher's account of windows: dialogs and modal forms as they open and close, and
// exceptions that escape event handlers.
void WatchWindows(vcl::TWindowPresentation& windows, std::ostream& out) {
  // Prints dialogs and forms in the same form TLauncherUser::RunModal uses, so runs on a display
  // and headless runs read alike.
  windows.OnModalShown = [&out](vcl::TCustomForm& form) {
    if (auto* message = dynamic_cast<vcl::TControl*>(form.FindComponent("Message")))
      out << "dialog \"" << Utf8Of(form.Caption()) << "\": " << Utf8Of(message->Caption())
          << std::endl;
    else
      out << "form " << form.ClassName() << " \"" << Utf8Of(form.Caption()) << "\"" << std::endl;
  };
  windows.OnModalEnded = [&out](vcl::TCustomForm&, int result) {
    out << "  answer: " << ResultName(result) << std::endl;
  };
  windows.OnException = [&out](const std::exception& e) {
    if (auto* ve = dynamic_cast<const vcl::Exception*>(&e))
      out << "exception " << ve->ClassName() << ": " << Utf8Of(ve->Message()) << std::endl;
    else
      out << "exception: " << e.what() << std::endl;
  };
}

}  // namespace

std::string UsageText() {
  return "usage: steward-host PROGRAM [--user USER] [--company ID] [--database NAME]\n"
         "                    [--install DIR] [--script FILE] [--screenshot FILE] [--headless]\n"
         "       steward-host --jobs [--install DIR]   (print the installation's jobs)\n"
         "       steward-host --run-jobs [--install DIR]   (run every due job and exit)\n";
}

// An option that takes a value takes the next argument whatever it is, so "--user --headless" sets
// the user to "--headless". Any other argument starting with "--" is an error; the one argument
// without that prefix is the program id, and a second one is an error.
bool ParseLaunchArguments(const std::vector<std::string>& args, TLaunchOptions& options,
                          std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* target = nullptr;
    if (a == "--user")
      target = &options.user;
    else if (a == "--company")
      target = &options.company;
    else if (a == "--database")
      target = &options.database;
    else if (a == "--install")
      target = &options.install;
    else if (a == "--script")
      target = &options.script;
    else if (a == "--screenshot")
      target = &options.screenshot;
    if (target) {
      if (i + 1 == args.size()) {
        error = a + " needs a value";
        return false;
      }
      *target = args[++i];
      continue;
    }
    if (a == "--jobs") {
      options.listJobs = true;
      continue;
    }
    if (a == "--run-jobs") {
      options.runJobs = true;
      continue;
    }
    if (a == "--headless") {
      options.headless = true;
      continue;
    }
    if (a.rfind("--", 0) == 0) {
      error = "unknown option " + a;
      return false;
    }
    if (!options.program.empty()) {
      error = "more than one program: " + options.program + ", " + a;
      return false;
    }
    options.program = a;
  }
  // The program may be left out only with --jobs or --run-jobs.
  if (options.program.empty() && !options.listJobs && !options.runJobs) {
    error = "the program id is missing";
    return false;
  }
  // Slashes, backslashes and dots are refused so the id cannot name a path; an empty id passes
  // this test.
  if (options.program.find_first_of("/\\.") != std::string::npos) {
    error = "a program id is a name, not a path: " + options.program;
    return false;
  }
  return true;
}

// STEWARD_HOME/demo when that variable is set and non-empty, else HOME/.steward/demo, or
// ./.steward/demo when HOME is unset or empty.
std::string DefaultInstallFolder() {
  if (const char* home = std::getenv("STEWARD_HOME"); home && *home)
    return (fs::path(home) / "demo").string();
  const char* user = std::getenv("HOME");
  return (fs::path(user && *user ? user : ".") / ".steward" / "demo").string();
}

bool PrepareInstallation(const std::string& dir, std::string& error) {
  std::error_code ec;
  const fs::path root = fs::absolute(dir, ec);
  if (ec) {
    error = "cannot use the installation folder \"" + dir + "\": " + ec.message();
    return false;
  }
  const fs::path client = root / "Client", server = root / "Server";
  // Parent folders are made too, and folders that already exist cause no error.
  for (const fs::path& folder : {client / "C_PKG", server / "S_PKG"}) {
    fs::create_directories(folder, ec);
    if (ec) {
      error = "cannot create the installation folder \"" + folder.string() + "\": " + ec.message();
      return false;
    }
  }
  // Paths go through RegistryFileText so they fit the .reg string syntax.
  const std::string registry =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\r\n"
      "\"ACP\"=\"936\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KVL\\Steward]\r\n"
      "\"ClientPath\"=\"" +
      vcl::RegistryFileText(client.string()) + "\"\r\n\"ServerPath\"=\"" +
      vcl::RegistryFileText(server.string()) + "\"\r\n\"ProfileType\"=\"0\"\r\n";
  const std::string clientIni =
      "[Client Components]\r\nLangType=CHS\r\n"
      "[ProductVersion]\r\nVersion=9.0\r\n"
      "[CodePage]\r\nUICodePage=936\r\nDBCodePage=936\r\n"
      "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n"
      "[WorkDLLPath]\r\nModules=C_PKG\r\n";
  const std::string serverIni =
      "[ProductVersion]\r\nVersion=9.0\r\n"
      "[CodePage]\r\nUICodePage=936\r\nDBCodePage=936\r\n"
      "[DBE Setting]\r\nMainAlias=Primus\r\nMainDBType=SQLITE\r\nMainDBName=demo\r\n"
      "MainServerName=127.0.0.1\r\n"
      "[DBPasswordCtrl]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n"
      "[WorkDLLPath]\r\nModules=S_PKG\r\n";
  // The first file that fails stops the preparation, and its message is kept in error.
  if (!WriteIfMissing(root / "steward.reg", registry, error) ||
      !WriteIfMissing(client / "StewardC.ini", clientIni, error) ||
      !WriteIfMissing(server / "StewardS.ini", serverIni, error))
    return false;
  // The suite database: made with its demo data when absent, kept (and checked) afterwards.
  try {
    // Opening the database is the whole check; the connection is closed again at once.
    TSuiteDb db(SuiteDbPath(root.string()));
  } catch (const ESuiteDbError& e) {
    error = e.Message();
    return false;
  } catch (const std::exception& e) {
    error = "cannot make the suite database " + SuiteDbPath(root.string()) + ": " + e.what();
    return false;
  }
  return true;
}

// The server modules built beside the launcher's plug-ins (PROGRAM + "S.so") are linked into
// the installation's server module folder when it has none of that name.
void LinkServerModules(const std::string& install, std::ostream& out) {
  const fs::path folder = fs::path(install) / "Server" / "S_PKG";
  const std::string launcherFolder = fs::path(vcl::GetHostProgramPath()).parent_path().string();
  for (const std::string& built : BuiltPluginFolders(launcherFolder)) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(built, ec)) {
      const std::string name = entry.path().filename().string();
      // Names shorter than five characters or not ending in "S.so" are skipped, so a bare "S.so"
      // is ignored.
      if (name.size() < 5 || name.compare(name.size() - 4, 4, "S.so") != 0) continue;
      // A server module is built beside its program's plug-in (PROGRAM + "C.so").
      const std::string plugin = name.substr(0, name.size() - 4) + "C.so";
      if (!entry.is_regular_file(ec) || !fs::exists(fs::path(built) / plugin, ec)) continue;
      const fs::path link = folder / name;
      // fs::exists follows links, so a link to a present file is kept, while one whose target is
      // gone reads as missing and is removed and made again.
      if (fs::exists(link, ec)) continue;
      fs::remove(link, ec);  // a link left dangling by an earlier build
      fs::create_symlink(fs::canonical(entry.path(), ec), link, ec);
      // A failed link is skipped without a message.
      if (!ec) out << "linked: " << link.string() << " -> " << entry.path().string() << std::endl;
    }
  }
}

// The launcher's own folder comes first, then each directory under ../../modules in sorted order;
// without a modules folder, only the launcher's folder is returned. Callers that stop at the first
// match take the earliest folder.
std::vector<std::string> BuiltPluginFolders(const std::string& launcherFolder) {
  std::vector<std::string> out{launcherFolder};
  std::error_code ec;
  std::vector<std::string> modules;
  const fs::path root = fs::path(launcherFolder) / ".." / ".." / "modules";
  for (const auto& entry : fs::directory_iterator(root, ec))
    if (entry.is_directory(ec)) modules.push_back(fs::weakly_canonical(entry.path(), ec).string());
  std::sort(modules.begin(), modules.end());
  out.insert(out.end(), modules.begin(), modules.end());
  return out;
}

int RunLauncher(const TLaunchOptions& options, std::ostream& out, std::ostream& err) {
  // The script first: a bad file ends the run before anything is loaded, bad lines are
  // reported up front and skipped.
  std::vector<TScriptAction> actions;
  bool scriptProblems = false;
  if (!options.script.empty()) {
    std::vector<std::string> lines;
    std::string error;
    if (!ReadScriptFile(options.script, lines, error)) {
      err << "steward-host: " << error << std::endl;
      // An unreadable script ends the run with the usage code before the installation is touched.
      return kExitUsage;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      TScriptLine parsed = ParseScriptLine(lines[i], static_cast<int>(i + 1));
      if (parsed.kind == TScriptLine::TKind::Action) {
        actions.push_back(std::move(parsed.action));
      } else if (parsed.kind == TScriptLine::TKind::Error) {
        out << "script line " << i + 1 << ": " << parsed.error << std::endl;
        scriptProblems = true;
      }
    }
  }

  // The installation and its configuration.
  const std::string install = options.install.empty() ? DefaultInstallFolder() : options.install;
  std::string error;
  if (!PrepareInstallation(install, error)) {
    err << "steward-host: " << error << std::endl;
    return kExitInstall;
  }
  // --jobs only prints the list through a read-only connection; nothing is registered or loaded.
  if (options.listJobs) {
    try {
      TSuiteDb db(SuiteDbPath(fs::absolute(install).string()), TOpenMode::ReadOnly);
      PrintJobList(db, out);
    } catch (const std::exception& e) {
      err << "steward-host: cannot read the installation's jobs: " << e.what() << std::endl;
      return kExitInstall;
    }
    return kExitOk;
  }
  // The registry file is exported through STEWARD_REGISTRY, then the code-page cache is reset,
  // before RegisterLibrary opens the registry.
  const std::string registry = (fs::absolute(install) / "steward.reg").string();
  ::setenv("STEWARD_REGISTRY", registry.c_str(), 1);
  vcl::ResetACPCache();
  RegisterLibrary(registry, "ReportCounterS.so", "ReportCounterS.dmReportCounter", out);
  RegisterLibrary(registry, "QueueManagerC.so", "QueueManagerC.Class1", out);
  LinkServerModules(fs::absolute(install).string(), out);
  // --run-jobs recovers interrupted jobs, runs the due ones as of now, prints the list and exits
  // without loading a plug-in.
  if (options.runJobs) {
    try {
      TJobRunner runner(TJobRunnerOptions{fs::absolute(install).string(), {}, {}});
      const int recovered = runner.Recover();
      if (recovered > 0) out << "recovered " << recovered << " interrupted job(s)" << std::endl;
      out << "jobs run: " << runner.RunDue(vcl::Now()) << std::endl;
    } catch (const std::exception& e) {
      err << "steward-host: cannot run the installation's jobs: " << e.what() << std::endl;
      return kExitInstall;
    }
    // A fresh read-only connection, opened after the runner is done, prints the list with the
    // runner's results.
    PrintJobList(TSuiteDb(SuiteDbPath(fs::absolute(install).string()), TOpenMode::ReadOnly), out);
    return kExitOk;
  }
  // The installation's jobs run while the launcher lives.
  std::unique_ptr<TJobRunner> runner;
  // A runner that cannot start is reported, and the plug-in runs without it; a started runner
  // lives until RunLauncher returns.
  try {
    runner =
        std::make_unique<TJobRunner>(TJobRunnerOptions{fs::absolute(install).string(), {}, {}});
    runner->Recover();
    runner->Start();
  } catch (const std::exception& e) {
    out << "job runner not started: " << e.what() << std::endl;
  }
  std::vector<std::string> moduleFolders;
  {
    kv::TStewardIniC ini;
    // An empty client path or any error id ends the run; only the module folders are kept from the
    // ini object.
    if (ini.ClientPath.empty() || !ini.ErrorMsgId.empty()) {
      err << "steward-host: the registry file \"" << registry
          << "\" names no client installation (Software\\KVL\\Steward, \"ClientPath\")"
          << std::endl;
      return kExitInstall;
    }
    for (int i = 0; i < ini.WorkDLLPaths->Count(); ++i)
      moduleFolders.push_back(vcl::SysPath((*ini.WorkDLLPaths)[i]));
  }
  out << "installation: " << fs::absolute(install).string() << std::endl;
  out << "database: " << SuiteDbPath(fs::absolute(install).string()) << std::endl;

  // The plug-in: PROGRAM + "C.so" in the first client module folder that has it; when none
  // has it, a link to the plug-in built beside the launcher goes into the first folder.
  const std::string program = vcl::UpperCase(options.program);
  // Upper-cased, so the program "abc" looks for "ABCC.so".
  const std::string fileName = program + "C.so";
  std::string plugin;
  for (const std::string& folder : moduleFolders) {
    std::error_code ec;
    if (fs::exists(fs::path(folder) / fileName, ec)) {
      plugin = (fs::path(folder) / fileName).string();
      break;
    }
  }
  // Only when no module folder has the plug-in and there is a folder to link into: the first built
  // copy, in BuiltPluginFolders order, is linked into the first module folder and replaces
  // whatever was there.
  if (plugin.empty() && !moduleFolders.empty()) {
    const std::string launcherFolder = fs::path(vcl::GetHostProgramPath()).parent_path().string();
    for (const std::string& folder : BuiltPluginFolders(launcherFolder)) {
      std::error_code ec;
      const fs::path built = fs::path(folder) / fileName;
      if (!fs::is_regular_file(built, ec)) continue;
      const fs::path link = fs::path(moduleFolders.front()) / fileName;
      fs::create_directories(link.parent_path(), ec);
      fs::remove(link, ec);  // a link left dangling by an earlier build
      fs::create_symlink(fs::canonical(built, ec), link, ec);
      if (ec) {
        err << "steward-host: cannot link \"" << link.string() << "\" to \"" << built.string()
            << "\": " << ec.message() << std::endl;
        return kExitInstall;
      }
      out << "linked: " << link.string() << " -> " << built.string() << std::endl;
      plugin = link.string();
      break;
    }
  }
  if (plugin.empty()) {
    err << "steward-host: plug-in " << fileName << " not found in the client module folders:";
    for (const std::string& folder : moduleFolders) err << " " << folder;
    err << std::endl;
    return kExitPlugin;
  }

  // A linked plug-in is loaded from where it really lies: the libraries it needs are found
  // relative to its own folder.
  std::error_code realError;
  const std::filesystem::path real = std::filesystem::canonical(plugin, realError);
  // When the path cannot be resolved, the plug-in is loaded by the path as found.
  vcl::HMODULE module = vcl::LoadLibrary(realError ? plugin : real.string());
  if (!module) {
    err << "steward-host: cannot load the plug-in \"" << plugin << "\": " << vcl::LastLibraryError()
        << std::endl;
    return kExitPlugin;
  }
  using TGetController = kv::TDLLBaseController* (*)();
  auto getController =
      reinterpret_cast<TGetController>(vcl::GetProcAddress(module, "GetController"));
  if (!getController) {
    err << "steward-host: \"" << plugin << "\" exports no GetController" << std::endl;
    return kExitPlugin;
  }
  out << "plug-in: " << plugin << std::endl;

  // The library stays loaded until the process ends: classes it registered stay in use.
  TLauncherUser user(out);
  const std::string database = SuiteDbPath(fs::absolute(install).string());
  std::unique_ptr<THost> hostHolder;
  try {
    // The database exists by now because PrepareInstallation made it; the company is converted to
    // the ANSI code page.
    hostHolder = std::make_unique<THost>(database, vcl::Utf8ToAnsi(options.company));
  } catch (const std::exception& e) {
    err << "steward-host: " << Utf8Of(e.what()) << std::endl;
    return kExitInstall;
  }
  THost& host = *hostHolder;
  // Assigned after THost is built; THostServices points at this member, so help requests reach the
  // handler.
  host.OnHelp = [&out](const vcl::AnsiString& system, const vcl::AnsiString& code) {
    out << "help " << Utf8Of(system) << " " << Utf8Of(code) << std::endl;
  };

  kv::TDLLBaseController* controller = nullptr;
  try {
    controller = getController();
  } catch (const std::exception& e) {
    err << "steward-host: GetController failed: " << Utf8Of(e.what()) << std::endl;
    return kExitPlugin;
  }
  if (!controller) {
    err << "steward-host: GetController returned no controller" << std::endl;
    return kExitPlugin;
  }

  // Windows where a display is, unless asked to stay headless; a script acts for the user
  // and answers the dialogs itself, so it runs headless too.
  std::unique_ptr<vcl::TWindowPresentation> windows;
  // A script answers the dialogs itself, so any script, like --headless or a missing display,
  // keeps the run headless.
  if (!options.headless && options.script.empty() && HasDisplay()) {
    std::string why;
    windows = vcl::TWindowPresentation::Open(why);
    if (windows) {
      out << "windows: on the display" << std::endl;
      WatchWindows(*windows, out);
    } else {
      out << "headless: cannot open the display: " << why << std::endl;
    }
  }

  TEventSink sink{&out};
  // The host object and the event sink are set before Initialize so the plug-in can use them from
  // its first call; the sink lives on this stack frame until the controller is deleted.
  controller->HostObject = host.Object();
  controller->OnEvent = {&TEventSink::Call, &sink};
  // A window that answers every message with 0; its handle goes to the plug-in as params[3].
  const vcl::HWND hostWindow = vcl::AllocateHWnd([](vcl::TMessage&) -> vcl::LRESULT { return 0; });
  const vcl::Variant params = vcl::VarArrayOf(
      {vcl::Variant(vcl::Utf8ToAnsi(options.user)), vcl::Variant(vcl::Utf8ToAnsi(options.company)),
       vcl::Variant(vcl::Utf8ToAnsi(options.database)), vcl::Variant(static_cast<int>(hostWindow)),
       vcl::Variant(0)});

  int exitCode = kExitOk;
  bool shotTaken = false;
  // Starts at -1 so that an Initialize that throws counts as a failure.
  std::int32_t initialized = -1;
  try {
    initialized = controller->Initialize(params);
    out << "initialize: " << initialized << std::endl;
  } catch (const std::exception& e) {
    out << "initialize failed: " << Utf8Of(e.what()) << std::endl;
  }
  HandleMessages(out);
  // Any result other than 0 sets the exit code, but the loops below still run until the
  // controller's form is freed.
  if (initialized != 0) exitCode = kExitInitialize;

  TRun run(controller, user, program);
  // The form is shown and the script is played only after a successful Initialize that left a
  // form.
  if (initialized == 0 && !controller->IsFormFreed()) {
    try {
      controller->SetVisible(-1);
    } catch (const std::exception& e) {
      out << "show failed: " << Utf8Of(e.what()) << std::endl;
    }
    HandleMessages(out);
    // The screenshot is taken right after the form is shown, before any script action runs.
    if (!options.screenshot.empty() && !controller->IsFormFreed()) {
      Screenshot(options.screenshot, out);
      shotTaken = true;
    }
    // Actions run in order; a failed one marks scriptProblems, and the rest still run.
    for (const TScriptAction& action : actions)
      if (!RunScriptAction(action, run, out)) scriptProblems = true;
  }

  // Until the form is gone: handle messages and timers; once nothing more happens, nobody is
  // left to act, so the launcher closes the form as its close box does, and frees it when it
  // refuses to go.
  bool closeAsked = false;
  if (windows) {
    // The person at the display acts until the form is gone. When the display goes away
    // the forms are asked to close; one that refuses is freed.
    bool reported = false;
    while (!controller->IsFormFreed()) {
      // Pump returns true while the display lives, waiting at most kWindowTickMs; a plug-in form
      // that hid itself is freed, since nothing else would free it.
      if (windows->Pump(kWindowTickMs)) {
        // A form that closed by hiding has no window left to act in.
        vcl::TCustomForm* form = run.PluginForm();
        if (form && !form->Visible() && !controller->IsFormFreed()) {
          out << "freeing the form" << std::endl;
          controller->FreeForm();
        }
        continue;
      }
      // Once the display is lost, the pending messages are handled and the form is freed, which
      // ends this loop.
      if (!reported) {
        out << "windows: the display was lost" << std::endl;
        reported = true;
      }
      windows->Pump(0);
      HandleMessages(out);
      if (!controller->IsFormFreed()) {
        out << "freeing the form" << std::endl;
        controller->FreeForm();
      }
    }
  }
  while (!controller->IsFormFreed()) {
    HandleMessages(out);
    if (controller->IsFormFreed()) break;
    // A message within kIdleMs goes back to handling messages; only after an idle wait does the
    // launcher act.
    if (vcl::WaitMessage(kIdleMs)) continue;
    vcl::TCustomForm* form = run.PluginForm();
    // The first idle wait closes the form as its close box would; an idle wait after that, or no
    // form found by handle, frees it.
    if (!closeAsked && form) {
      out << "closing the form" << std::endl;
      closeAsked = true;
      try {
        form->Close();
      } catch (const std::exception& e) {
        out << "exception: " << Utf8Of(e.what()) << std::endl;
      }
    } else {
      out << "freeing the form" << std::endl;
      controller->FreeForm();
    }
  }
  HandleMessages(out);
  // When no screenshot was taken earlier (for example after a failed Initialize), it is taken now.
  if (!options.screenshot.empty() && !shotTaken) Screenshot(options.screenshot, out);

  // Scripted answers that no dialog used count as a script problem.
  if (user.PendingAnswers() > 0) {
    out << "script: " << user.PendingAnswers() << " answer(s) not used" << std::endl;
    scriptProblems = true;
  }
  out << "result: code=" << controller->ResultCode
      << " data=" << Utf8Of(vcl::VarToStr(controller->ResultData)) << std::endl;
  // The controller is deleted only after its result has been printed; the plug-in library itself
  // stays loaded.
  delete controller;
  vcl::DeallocateHWnd(hostWindow);
  // Script problems set the exit code only when nothing else failed.
  if (exitCode == kExitOk && scriptProblems) exitCode = kExitScript;
  return exitCode;
}

}  // namespace suite
