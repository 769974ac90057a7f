// The application object of every client program: one copy per program and user, the session's
// folders, a login taken over from a sibling, the profile and with it the data root.
#pragma once

#include <memory>
#include <string>

#include "client/startup/siblings.h"

class UiWindow;

/// Working folder (the executable's), installation root, a sibling's login (command 5), the
/// stored profile ([Vemba] Profile of the common ini), the profile choice and [Main] Version;
/// the results go to LoginState and the settings' roots.
bool InitSession(int program, const std::string &executable);
/// The profile: "default" without profile.dat; else the stored one, asked for with the input
/// box until one with an existing data root is chosen. False when the user cancels.
bool ChooseProfile();
/// The data root of the current profile; false when the profile or its folder does not exist.
bool LoadProfile();
/// Whether the current profile is the text.
bool IsProfile(const std::string &name);

class ABaseApp {
public:
    ABaseApp() = default;
    /// Deletes the request singletons.
    ~ABaseApp();
    ABaseApp(const ABaseApp &) = delete;
    ABaseApp &operator=(const ABaseApp &) = delete;

    /// False when a copy of the program runs already (it was brought forward with command 0),
    /// or the session or the profile choice failed. Then the program listens for its siblings.
    bool StartFramework(int program, const std::string &executable);
    /// Runs the UI interface's pending events; true when there were any.
    static bool PumpMessages();
    static bool PumpWindowMessages(UiWindow *window);
    int program() const { return program_; }
    /// The program's entry for its siblings; null before StartFramework succeeded.
    SiblingReceiver *receiver() const { return receiver_.get(); }

private:
    int program_ = -1;
    std::unique_ptr<SiblingReceiver> receiver_;
};
