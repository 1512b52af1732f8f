#pragma once
// One parameter declaration of a legacy process, parsed, with its current value: what the viewers'
// setup pages show and edit. A declaration is nine lines (EParamSpec); line 1 is the key and "=".

#include <string>

/// Line numbers of a declaration; a negative number asks for the value itself, so the type is a plain
/// int underneath (every int is a valid EParamSpec).
enum EParamSpec : int {
    eParamType = 0,  ///< "C", "D", "F", "L", "S", "l", "s" or "T"
    eParamKey = 1,   ///< key and "="
    eParamDefault = 2,
    eParamMinimum = 3,
    eParamMaximum = 4,
    eParamResolution = 5,  ///< its decimals are the precision
    eParamChoices = 6,     ///< separated by ";"
    eParamName = 7,
    eParamDescription = 8,
    eParamUnit = 9,  ///< only in declarations that SetDefStr refuses
};

/// A declaration with its value taken out of line 1. Pointers returned by Get, GetVal(true) and
/// GetDefinition point into a scratch string valid until the next such call or change.
class CDeclarationParam {
public:
    CDeclarationParam() = default;
    virtual ~CDeclarationParam() = default;

    /// Accepts a nine-line declaration whose current value is valid as it stands.
    bool SetDefStr(const char* declaration);
    /// The type letter, 0 without a definition.
    char GetType() const;
    /// A line of the definition (past the last: the last); -1 the value. Null without a definition.
    const char* Get(EParamSpec line);
    /// The value (withKey: line 1 followed by it); null when value or definition is empty.
    const char* GetVal(bool withKey);
    /// 1 stored as given, -1 stored after snapping or clamping, 0 refused (nothing changes).
    int SetVal(const char* text);
    /// Validates the value taken from the declaration again; 0 without a definition.
    int SetToDefault();
    /// Snaps v to the resolution; true when v is exactly unchanged.
    bool ExactResolution(double& v);
    /// Decimals of the resolution: -1 empty, 0 without a point.
    int GetPrecision();
    /// The definition with the value back after the first "="; null when it holds no "=".
    const char* GetDefinition();
    /// SetVal of choice i (from 0); 0 when there is no such choice.
    int SetToListVal(int i);
    /// -1 without a definition, 0 no choices, else the count (a trailing ";" adds an empty choice).
    int GetListCount();

private:
    bool ParamToTmp(int line);
    std::string Line(int line) const;

    std::string value_;
    std::string definition_;
    std::string work_;
};
