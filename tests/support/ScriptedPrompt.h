#pragma once

#include "core/Prompt.h"

#include <QList>

#include <deque>
#include <functional>

// A prompt service for tests: records every request and answers from a queue (the default button when
// the queue is empty). Installs itself for its lifetime.
class ScriptedPrompt : public tb::PromptService {
public:
    ScriptedPrompt();
    ~ScriptedPrompt() override;

    void answer(tb::PromptAnswer next) { m_answers.push_back(next); }
    // Runs while the box would be on the screen, before the answer is given.
    void onAsk(std::function<void(const tb::PromptRequest&)> hook) { m_hook = std::move(hook); }

    tb::PromptAnswer ask(const tb::PromptRequest& request) override;

    const QList<tb::PromptRequest>& requests() const { return m_requests; }
    const tb::PromptRequest& last() const { return m_requests.back(); }
    int count() const { return int(m_requests.size()); }
    void clear() { m_requests.clear(); }

private:
    QList<tb::PromptRequest> m_requests;
    std::deque<tb::PromptAnswer> m_answers;
    std::function<void(const tb::PromptRequest&)> m_hook;
    tb::PromptService* m_previous = nullptr;
};
