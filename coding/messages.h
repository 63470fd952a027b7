// SPDX-License-Identifier: MIT
// The texts a run shows: in the status line, or in the output field in place of its path.
#pragma once

constexpr const char* CodingMessage = "Kodowanie...         ";
constexpr const char* DecodingMessage = "Dekodowanie...       ";
constexpr const char* CannotReadMessage = "\"CAN`T READ FROM INPUT FILE\"";
constexpr const char* AlreadyCodedMessage = "\"INPUT FILE IS ALREADY CODED\"";
constexpr const char* NotCodedMessage = "\"INPUT FILE ISN`T CODED\"";
constexpr const char* CannotWriteMessage = "\"CAN`T WRITE TO FILE\"";
constexpr const char* NoPasswordMessage = "Nie wpisano hasla.";
constexpr const char* CompletedMessage = "Zakonczono pomyslnie ";
constexpr const char* CancelledMessage = "Anulowano            ";
