// SPDX-License-Identifier: MIT
// The conversation with the terminal: the status requests asked and the answers still to
// come. Each answer's round trip, from its request to its reading, is timed; the slowest tells
// how long an answer may take. Async-signal-safe, for the hand-back from a handler.
#pragma once

#include <cstdint>

// The first queries: whether the terminal knows synchronized output, then the status request.
void AskStartQueries();
// The status request alone: its answer comes after every report sent before it.
void AskStatus();
// A terminal that answered once answers every request; one that has not may still answer the
// first within its time. One never asked has nothing on its way.
bool AnswersExpected(int64_t nowMicros);
// The terminal has answered a request.
bool TerminalAnswered();
// When the latest answer to a query of ours is due at the latest, in milliseconds of the
// monotonic clock, 0 when none is awaited (all answered, or the terminal silent).
int64_t AnswerDueMs(int64_t nowMicros);
// The status answers the decoder has read so far, read at nowMicros; true when answers came
// since the last call.
bool NoteAnswers(uint32_t decoded, int64_t nowMicros);
// Reads and drops input until every status request asked has its answer or its time is up.
void DrainReports();
// As a fresh process: nothing asked.
void ForgetAnswers();
