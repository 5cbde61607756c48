#pragma once

namespace client {

// Shows on standard error how far a job has come, in percent. On a terminal a bar is drawn again in place; elsewhere,
// as in a log, each tenth reached gets a line of its own.
class Progress {
public:
    Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress();  // ends the line of a bar that did not reach its end

    // A lower percent than the highest so far changes nothing, so that parts that report alone show the furthest.
    void Show(int percent);
    int Percent() const { return m_percent; }

    // Takes a bar that is being drawn off its line, so that the next output begins a line; Show draws it again.
    void Clear();

private:
    bool IsDrawn() const;  // a bar, on a line of its own
    void Draw(const char* end) const;

    bool m_isTerminal;
    int m_percent = -1;
};

}  // namespace client
