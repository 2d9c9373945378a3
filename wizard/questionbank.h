#pragma once

#include <array>

namespace tarvelin {

// Answer numbers: 1 = A, 2 = B, 3 = C, 4 = D; 0 stands for a question not answered yet.
inline constexpr int kAnswersPerQuestion = 4;
inline constexpr int kBankSize = 20;

struct BankQuestion
{
    const char* text;                                     // UTF-8
    std::array<const char*, kAnswersPerQuestion> answers; // UTF-8, each with its "A. " prefix
    int correctAnswer;
};

// The recruit test, question n at index n - 1. Fixed: never shuffled.
const std::array<BankQuestion, kBankSize>& QuestionBank();

// True exactly when question is 1..20 and answer is its correct answer number.
bool IsCorrectAnswer(int question, int answer);

} // namespace tarvelin
