/*
 * Passes each question to the installed service, held here as a bare pointer, so a service must be
 * uninstalled before it is destroyed.
 */
#include "core/Prompt.h"

namespace tb {

namespace {
PromptService* g_service = nullptr;
}

void setPromptService(PromptService* service) {
    g_service = service;
}

PromptService* promptService() {
    return g_service;
}

PromptAnswer Prompt(const QString& text, PromptButtons buttons, PromptIcon icon, const QString& title,
                    PromptAnswer defaultButton) {
    // An OK box has one possible answer, so a different default from the caller is overruled.
    if (buttons == PromptButtons::Ok)
        defaultButton = PromptAnswer::Ok;
    if (!g_service)
        return defaultButton;
    return g_service->ask(PromptRequest{text, title, icon, buttons, defaultButton});
}

void PromptOk(const QString& text, PromptIcon icon, const QString& title) {
    Prompt(text, PromptButtons::Ok, icon, title, PromptAnswer::Ok);
}

} // namespace tb
