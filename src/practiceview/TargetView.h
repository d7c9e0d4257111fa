// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/Scorer.h"

#include <QWidget>

#include <string>

class QLabel;

namespace practiceview {

// The text of the drill under way, in a large monospaced type above the
// log: each character coloured as it was scored (green right, red and
// underlined wrong, so the two differ without colour too; grey not yet
// keyed), and a line beneath that says where the learner stands.
class TargetView : public QWidget {
    Q_OBJECT
public:
    explicit TargetView(QWidget* parent = nullptr);

    // A new target, all of it not yet keyed; about says what it is.
    void SetTarget(const std::string& text, const std::string& about);
    // Colours the target as the score found it (a score of this target).
    void ShowScore(const practice::Score& score);
    // Replaces the line beneath the text.
    void SetNote(const QString& note);

    const std::string& Target() const { return target_; }
    // The target as shown, coloured (for tests and screenshots).
    QString ShownHtml() const;
    QString Note() const;

    QLabel* text = nullptr;
    QLabel* note = nullptr;

private:
    std::string target_;
    std::string about_;
};

} // namespace practiceview
