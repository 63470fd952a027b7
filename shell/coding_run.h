// SPDX-License-Identifier: MIT
// The coding run behind the Start button and the command line: the job's stages and steps
// shown on the main screen, the Close button and Esc answered between the steps.
#pragma once

#include "coding/coding_job.h"

// The job the main screen asks for: the direction box, the two paths and the password.
CodingJob JobFromFields();
// The run's two files, as the latest run left them.
const JobFiles& CodingRunFiles();
// Runs the job to its outcome, showing it as it goes. Returns, except on a click on Close
// during the loop (the program ends through the exit screen, the output put in place with
// what it holds), at the end of a run that reached its loop in a session started with the four
// words (through the exit screen too) and on a file call's failure (the program ends with its
// runtime error).
JobOutcome RunCoding(CodingJob& job);
// RunCoding on the job the main screen asks for.
JobOutcome RunCodingFromFields();
