#pragma once

#include <QString>

namespace tb {

enum class PromptIcon { None, Critical, Question, Exclamation, Information };
enum class PromptButtons { Ok, YesNo };
enum class PromptAnswer { Ok, Yes, No };

// Everything a message box shows and how it is answered.
struct PromptRequest {
    QString text;
    QString title;
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    PromptAnswer defaultButton = PromptAnswer::Ok;
};

// Every message box of the library and the program goes through one service: the program installs one
// that shows real message boxes, tests install one that answers from a script and records what was asked.
class PromptService {
public:
    virtual ~PromptService() = default;
    virtual PromptAnswer ask(const PromptRequest& request) = 0;
};

// Installs the service (the caller keeps ownership); nullptr leaves no service, and every question is
// then answered with its default button, so a library used without a window never blocks.
void setPromptService(PromptService* service);
PromptService* promptService();

// Shows a message box through the installed service and returns the answer.
PromptAnswer Prompt(const QString& text, PromptButtons buttons, PromptIcon icon, const QString& title,
                    PromptAnswer defaultButton);

// OK-only message box.
void PromptOk(const QString& text, PromptIcon icon, const QString& title);

// The title that message boxes of the program carry when no other title is given.
inline const QString kProgramTitle = QStringLiteral("Tallowbrook");

} // namespace tb
