#include "shell/command_line.h"

#include "common/ascii.h"

namespace shell {

// Everything of the parser is named in command_line_parser: it runs once,
// before the command, while the stack is shallow, so on DOS its code lies
// in the far end of the stack, which the command's deeper calls then
// overwrite (toolchain/dos/com.ld takes the sections so named).
namespace command_line_parser {
namespace {

using common::ToUpper;

enum class TokenKind : uint8_t {
  kWord,
  kRedirectOut,  // >
  kAppend,       // >>
  kRedirectIn,   // <
  kPipe,         // |
  kChain,        // & or ;
  kEnd,
};

struct Token {
  TokenKind kind;
  const char* start;
  size_t length;
  bool quoted;  // holds a quotation mark
};

// The attribute letters of /A, with the bit each stands for.
struct AttributeLetter {
  char letter;
  uint8_t bit;
};
constexpr AttributeLetter kAttributeLetters[] = {
    {'H', kHidden},    {'S', kSystem},  {'R', kReadOnly},
    {'D', kDirectory}, {'A', kArchive},
};

[[nodiscard]] bool IsBlank(char c) { return c == ' ' || c == common::kTab; }
[[nodiscard]] bool IsOperator(char c) {
  return c == '|' || c == '<' || c == '>' || c == '&' || c == ';';
}
[[nodiscard]] bool IsAlphanumeric(char c) {
  c = ToUpper(c);
  return (c >= 'A' && c <= 'Z') || common::IsDigit(uint8_t(c));
}

[[nodiscard]] bool EqualsIgnoringCase(const char* bytes, size_t length,
                                      const char* word) {
  size_t i = 0;
  for (; i < length; ++i) {
    if (word[i] == '\0' || ToUpper(bytes[i]) != word[i]) return false;
  }
  return word[i] == '\0';
}

[[nodiscard]] uint8_t AttributeBit(char letter) {
  for (const AttributeLetter& row : kAttributeLetters) {
    if (row.letter == ToUpper(letter)) return row.bit;
  }
  return 0;
}

// Splits a command line into words and the characters that would redirect,
// pipe or chain. Quotation marks make blanks and those characters ordinary.
class Lexer {
 public:
  explicit Lexer(ByteView line)
      : at_(line.characters()), end_(line.characters() + line.length()) {}

  [[nodiscard]] Token Next() {
    while (at_ < end_ && IsBlank(*at_)) ++at_;
    Token token{TokenKind::kEnd, at_, 0, false};
    if (at_ == end_) return token;
    if (IsOperator(*at_)) return NextOperator(token);
    token.kind = TokenKind::kWord;
    bool inQuotes = false;
    while (at_ < end_ && (inQuotes || !(IsBlank(*at_) || IsOperator(*at_)))) {
      if (*at_ == '"') {
        inQuotes = !inQuotes;
        token.quoted = true;
      }
      ++at_;
    }
    token.length = size_t(at_ - token.start);
    return token;
  }

 private:
  [[nodiscard]] Token NextOperator(Token token) {
    const char first = *at_++;
    token.length = 1;
    switch (first) {
      case '|':
        token.kind = TokenKind::kPipe;
        break;
      case '<':
        token.kind = TokenKind::kRedirectIn;
        break;
      case '&':
      case ';':
        token.kind = TokenKind::kChain;
        break;
      default:
        token.kind = TokenKind::kRedirectOut;
        if (at_ < end_ && *at_ == '>') {
          ++at_;
          token.kind = TokenKind::kAppend;
          token.length = 2;
        }
    }
    return token;
  }

  const char* at_;
  const char* end_;
};

[[nodiscard]] bool IsSwitchLikePart(const char* part, size_t length) {
  if (length == 0) return false;
  if (length == 1) return IsAlphanumeric(part[0]) || part[0] == '?';
  if (ToUpper(part[0]) != 'A') return false;
  if (part[1] == ':') return true;
  for (size_t i = 1; i < length; ++i) {
    if (part[i] != '-' && AttributeBit(part[i]) == 0) return false;
  }
  return true;
}

// Whether every part of `word` between slashes looks like a switch.
[[nodiscard]] bool IsSwitchLike(const char* word, size_t length) {
  size_t partStart = 1;
  for (size_t i = 1; i <= length; ++i) {
    if (i < length && word[i] != '/') continue;
    if (!IsSwitchLikePart(word + partStart, i - partStart)) return false;
    partStart = i + 1;
  }
  return true;
}

// The offset of the first slash outside quotation marks, or `length`.
[[nodiscard]] size_t UnquotedSlash(const char* word, size_t length) {
  bool inQuotes = false;
  for (size_t i = 0; i < length; ++i) {
    if (word[i] == '"') inQuotes = !inQuotes;
    if (word[i] == '/' && !inQuotes) return i;
  }
  return length;
}

// Reads the line in one pass over its tokens. Pipes, chains and every
// redirection but ">" are refused wherever they stand and over any other
// fault, so that no part of such a line runs: the commands never see them,
// and the tokens after a refusal are still read for them.
class Parser {
 public:
  Parser(ByteView line, SlashWords slashWords, ParsedCommand& parsed)
      : lexer_(line), slashWords_(slashWords), parsed_(parsed) {}

  void Parse();

 private:
  [[nodiscard]] Token Next();
  void Refuse(Refusal refusal, const char* start, size_t length);
  [[nodiscard]] bool refused() const {
    return parsed_.command == Command::kRefused;
  }
  void ParsePause(Token glued);
  void ParseDir(Token glued);
  void DirWord(Token word);
  void Switches(const char* text, size_t length);
  void Switch(const char* text, size_t length);
  void Attributes(const char* switchText, size_t switchLength);
  void AddPath(const char* word, size_t length);

  Lexer lexer_;
  SlashWords slashWords_;
  ParsedCommand& parsed_;
  bool havePath_ = false;
  bool operatorRefused_ = false;
};

void Parser::Refuse(Refusal refusal, const char* start, size_t length) {
  if (refused()) return;
  parsed_.command = Command::kRefused;
  parsed_.refusal = refusal;
  parsed_.offending = ByteView(start, length);
}

// The next word, ">" or the end; the operators refused everywhere are
// taken here, the first of them replacing any refusal before it.
Token Parser::Next() {
  for (;;) {
    const Token token = lexer_.Next();
    Refusal refusal = Refusal::kNone;
    switch (token.kind) {
      case TokenKind::kPipe:
        refusal = Refusal::kPipe;
        break;
      case TokenKind::kChain:
        refusal = Refusal::kChaining;
        break;
      case TokenKind::kAppend:
      case TokenKind::kRedirectIn:
        refusal = Refusal::kRedirection;
        break;
      default:
        return token;
    }
    if (operatorRefused_) continue;
    operatorRefused_ = true;
    parsed_.command = Command::kNothing;
    Refuse(refusal, token.start, token.length);
  }
}

void Parser::Parse() {
  parsed_.Reset();
  const Token first = Next();
  // An operator before the first word has refused the line already.
  if (first.kind == TokenKind::kWord && !refused()) {
    // The name ends where a switch or a quoted path is glued to it.
    size_t nameLength = 0;
    while (nameLength < first.length && first.start[nameLength] != '/' &&
           first.start[nameLength] != '"') {
      ++nameLength;
    }
    const Token glued{TokenKind::kWord, first.start + nameLength,
                      first.length - nameLength, first.quoted};
    if (EqualsIgnoringCase(first.start, nameLength, "PAUSE")) {
      parsed_.command = Command::kPause;
      ParsePause(glued);
    } else if (EqualsIgnoringCase(first.start, nameLength, "DIR")) {
      parsed_.command = Command::kDir;
      ParseDir(glued);
    } else {
      // Named as it was taken: the name, or the word where it has none.
      Refuse(Refusal::kBadCommand, first.start,
             nameLength > 0 ? nameLength : first.length);
    }
  } else if (first.kind != TokenKind::kEnd) {
    Refuse(Refusal::kRedirection, first.start, first.length);
  }
  while (Next().kind != TokenKind::kEnd) {
  }
}

// PAUSE takes nothing but an optional "> NUL".
void Parser::ParsePause(Token glued) {
  if (glued.length > 0) {
    Refuse(glued.start[0] == '/' ? Refusal::kInvalidSwitch
                                 : Refusal::kTooManyParameters,
           glued.start, glued.length);
    return;
  }
  for (Token token = Next(); token.kind != TokenKind::kEnd; token = Next()) {
    if (token.kind == TokenKind::kWord) {
      Refuse(Refusal::kTooManyParameters, token.start, token.length);
      return;
    }
    const Token target = Next();
    if (parsed_.quiet || target.kind != TokenKind::kWord ||
        !EqualsIgnoringCase(target.start, target.length, "NUL")) {
      Refuse(Refusal::kRedirection, token.start, token.length);
      return;
    }
    parsed_.quiet = true;
  }
}

// DIR takes at most one path and the switches /A, /A:letters and /P, in any
// order; a later /A replaces an earlier one. Its output is not redirected.
void Parser::ParseDir(Token glued) {
  if (glued.length > 0) DirWord(glued);
  for (Token token = Next(); token.kind != TokenKind::kEnd && !refused();
       token = Next()) {
    if (token.kind != TokenKind::kWord) {
      Refuse(Refusal::kRedirection, token.start, token.length);
      return;
    }
    DirWord(token);
  }
}

void Parser::DirWord(Token word) {
  if (slashWords_ == SlashWords::kAlwaysSwitches) {
    const size_t slash = UnquotedSlash(word.start, word.length);
    if (slash > 0) AddPath(word.start, slash);
    if (slash < word.length) {
      Switches(word.start + slash, word.length - slash);
    }
    return;
  }
  if (!word.quoted && word.start[0] == '/' &&
      IsSwitchLike(word.start, word.length)) {
    Switches(word.start, word.length);
    return;
  }
  AddPath(word.start, word.length);
}

// `text` begins with a slash: one or more switches glued together.
void Parser::Switches(const char* text, size_t length) {
  size_t switchStart = 0;
  for (size_t i = 1; i <= length && !refused(); ++i) {
    if (i < length && text[i] != '/') continue;
    Switch(text + switchStart, i - switchStart);
    switchStart = i;
  }
}

void Parser::Switch(const char* text, size_t length) {
  if (length == 2 && ToUpper(text[1]) == 'P') {
    parsed_.pausePerScreen = true;
  } else if (length >= 2 && ToUpper(text[1]) == 'A') {
    Attributes(text, length);
  } else {
    Refuse(Refusal::kInvalidSwitch, text, length);
  }
}

// The letters after /A, with or without a colon, each maybe after a '-'.
void Parser::Attributes(const char* switchText, size_t switchLength) {
  const char* const text = switchText + 2;
  const size_t length = switchLength - 2;
  size_t at = length > 0 && text[0] == ':' ? 1 : 0;
  AttributeFilter filter = kFilterEverything;
  bool negated = false;
  for (; at < length; ++at) {
    const uint8_t bit = AttributeBit(text[at]);
    if (text[at] == '-' && !negated) {
      negated = true;
      continue;
    }
    if (bit == 0) {
      Refuse(Refusal::kParameterFormat, switchText, switchLength);
      return;
    }
    (negated ? filter.excluded : filter.required) |= bit;
    negated = false;
  }
  if (negated) {
    Refuse(Refusal::kParameterFormat, switchText, switchLength);
    return;
  }
  parsed_.filter = filter;
}

void Parser::AddPath(const char* word, size_t length) {
  if (havePath_) {
    Refuse(Refusal::kTooManyParameters, word, length);
    return;
  }
  havePath_ = true;
  size_t kept = 0;
  for (size_t i = 0; i < length; ++i) {
    if (word[i] == '"') continue;
    if (kept == kPathCapacity) {
      Refuse(Refusal::kPathTooLong, word, length);
      return;
    }
    parsed_.path[kept++] = word[i];
  }
  parsed_.path[kept] = '\0';
  parsed_.pathLength = kept;
}

}  // namespace
}  // namespace command_line_parser

void ParseCommandLine(ByteView line, SlashWords slashWords,
                      ParsedCommand& parsed) {
  command_line_parser::Parser(line, slashWords, parsed).Parse();
}

}  // namespace shell
