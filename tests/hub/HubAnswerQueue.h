#pragma once
// Answers the hub's modal dialogs and message boxes of one test in turn:
// each dialog takes the next step (Cancel when none is left), each box the
// next answer (Yes when none is left); the boxes' texts are collected.

#include "programs/hub/Utility.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace hubtest {

struct AnswerQueue {
    std::deque<std::function<int(QDialog *)>> steps;
    std::deque<int> answers;
    QStringList messages;
    AnswerQueue() {
        ManagerNG::SetModalRunner([this](QDialog *d) {
            if (steps.empty())
                return int(mrCancel);
            auto step = std::move(steps.front());
            steps.pop_front();
            return step(d);
        });
        ManagerNG::SetMessageRunner([this](const QString &t, TMsgDlgType) {
            messages << t;
            if (answers.empty())
                return int(mrYes);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~AnswerQueue() {
        ManagerNG::SetModalRunner({});
        ManagerNG::SetMessageRunner({});
    }
    AnswerQueue(const AnswerQueue &) = delete;
    AnswerQueue &operator=(const AnswerQueue &) = delete;
};

} // namespace hubtest
