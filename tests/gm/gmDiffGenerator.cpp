// Random valid programs that walk the interpreter's fast paths: counting loops (int and float
// counters, bounds and counters changed in the body, wrapping, break and continue, nesting),
// expressions of locals and constants (a + b * k - k2 with every operand type), table
// elements under computed int keys, calls, recursion, natives and this calls in loops,
// threads that yield in loops, globals, collector steps and the instruction budget. Every
// loop carries a guard, so a program ends whatever its values do.
#include "gmDifferential.h"

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// The parts in order. Every part that makes a choice is evaluated in the order written (the
// elements of a braced list are), so a seed gives the same program with every compiler.
std::string Cat(std::initializer_list<std::string> a_parts)
{
    std::string text;
    for (const std::string& part : a_parts)
    {
        text += part;
    }
    return text;
}

// The names a piece of code may use, by what they normally hold.
struct Scope
{
    std::vector<std::string> ints;     // ints, sometimes floats or null after arithmetic
    std::vector<std::string> floats;   // floats
    std::vector<std::string> others;   // a null, and a string in programs that join texts
    std::vector<std::string> tables;   // int-keyed tables
    std::vector<std::string> counters; // the counters of the loops around
    bool inFunction = false;
};

class Generator
{
  public:
    explicit Generator(gmDiffChoices& a_choices) : m_c(a_choices) {}

    gmDiffProgram Program();
    gmDiffProgram OperatorProgram();
    gmDiffProgram JoinProgram();

  private:
    int Pick(int a_count) { return m_c.Pick(a_count); }
    bool Chance(int a_percent) { return m_c.Chance(a_percent); }
    template <typename T> const T& OneOf(const std::vector<T>& a_items)
    {
        return a_items[Pick((int)a_items.size())];
    }

    std::string IntConstant();
    std::string FloatConstant();
    std::string IntOperand(const Scope& a_scope);
    std::string AnyOperand(const Scope& a_scope);
    std::string IntExpression(const Scope& a_scope, int a_depth);
    std::string NumberExpression(const Scope& a_scope, int a_depth);
    std::string Condition(const Scope& a_scope);
    std::string Key(const Scope& a_scope);
    std::string Value(const Scope& a_scope);
    std::string Global() { return "G" + std::to_string(Pick(6)); }
    std::string OperatorValue();
    std::string OperatorLeft();

    void Line(const std::string& a_text)
    {
        m_out += std::string(m_indent * 2, ' ') + a_text + "\n";
    }
    void Statements(Scope& a_scope, int a_count, int a_depth);
    void Statement(Scope& a_scope, int a_depth);
    void Loop(Scope& a_scope, int a_depth);
    void ScaledStatement(const Scope& a_scope);
    void ElementStatement(const Scope& a_scope);
    void CallStatement(const Scope& a_scope);
    void ThreadStatement(const Scope& a_scope);
    void Show(const Scope& a_scope);
    void SetGlobal(const Scope& a_scope, const std::string& a_name, const std::string& a_value);

    gmDiffChoices& m_c;
    std::string m_out;
    int m_indent = 0;
    int m_statementsLeft = 0;
    int m_guards = 0;
    int m_loopDepth = 0;
    int m_threads = 0;
    // Texts may meet in + chains, which the fast path joins in one go: only the memory
    // figures of such programs differ between the paths, so only these programs have texts
    // in their values.
    bool m_texts = false;
};

std::string Generator::IntConstant()
{
    static const char* const special[] = {
        "0",  "1",          "-1",          "2",          "3",     "7",    "-5",
        "16", "2147483647", "-2147483647", "2147483600", "65536", "1024", "-8"};
    if (Chance(60))
    {
        return std::to_string(Pick(20) - 4);
    }
    return special[Pick((int)(sizeof(special) / sizeof(special[0])))];
}

std::string Generator::FloatConstant()
{
    static const char* const values[] = {"0.5", "1.5", "-2.25", "0.0", "3.0", "100.125", "-0.5"};
    return values[Pick((int)(sizeof(values) / sizeof(values[0])))];
}

std::string Generator::IntOperand(const Scope& a_scope)
{
    const int pick = Pick(10);
    if (pick < 5 && !a_scope.ints.empty())
    {
        return OneOf(a_scope.ints);
    }
    if (pick < 7 && !a_scope.counters.empty())
    {
        return OneOf(a_scope.counters);
    }
    return IntConstant();
}

// Mostly ints; now and then a float, a string or a null, where the general operators
// (or their errors) take over.
std::string Generator::AnyOperand(const Scope& a_scope)
{
    const int pick = Pick(20);
    if (pick < 2 && !a_scope.floats.empty())
    {
        return OneOf(a_scope.floats);
    }
    if (pick < 3)
    {
        return FloatConstant();
    }
    if (pick < 4 && !a_scope.others.empty())
    {
        return OneOf(a_scope.others);
    }
    return IntOperand(a_scope);
}

std::string Generator::IntExpression(const Scope& a_scope, int a_depth)
{
    if (a_depth <= 0 || Chance(30))
    {
        return IntOperand(a_scope);
    }
    static const char* const ops[] = {"+", "-", "*", "%", "|", "^", "&", "<<", ">>", "+", "-", "*"};
    const int pick = Pick(14);
    if (pick < 10)
    {
        return Cat({"(", IntExpression(a_scope, a_depth - 1), " ",
                    ops[Pick((int)(sizeof(ops) / sizeof(ops[0])))], " ",
                    IntExpression(a_scope, a_depth - 1), ")"});
    }
    if (pick == 10)
    {
        return "-" + IntOperand(a_scope);
    }
    if (pick == 11)
    {
        static const char* const unary[] = {"~", "!", "-"};
        const char* op = unary[Pick(3)];
        return op + AnyOperand(a_scope);
    }
    if (pick == 12 && !a_scope.tables.empty())
    {
        return Cat({OneOf(a_scope.tables), "[", Key(a_scope), "]"});
    }
    return Cat({"(", IntOperand(a_scope), " < ", IntOperand(a_scope), ")"});
}

std::string Generator::NumberExpression(const Scope& a_scope, int a_depth)
{
    if (a_depth <= 0 || Chance(30))
    {
        return AnyOperand(a_scope);
    }
    static const char* const ops[] = {"+", "-", "*", "/", "%", "+", "*"};
    return Cat({"(", NumberExpression(a_scope, a_depth - 1), " ",
                ops[Pick((int)(sizeof(ops) / sizeof(ops[0])))], " ",
                NumberExpression(a_scope, a_depth - 1), ")"});
}

std::string Generator::Condition(const Scope& a_scope)
{
    static const char* const ops[] = {"<", ">", "<=", ">=", "==", "!="};
    std::string condition = Cat({AnyOperand(a_scope), " ", ops[Pick(6)], " ",
                                 Chance(50) ? IntConstant() : IntExpression(a_scope, 1)});
    if (Chance(15))
    {
        condition += Cat({Chance(50) ? " and " : " or ", IntOperand(a_scope), " ", ops[Pick(6)],
                          " ", IntConstant()});
    }
    return condition;
}

// Int keys: small, negative, colliding (multiples of the table sizes) and computed.
std::string Generator::Key(const Scope& a_scope)
{
    switch (Pick(7))
    {
    case 0:
        return IntConstant();
    case 1:
        return "-" + IntOperand(a_scope);
    case 2:
        return Cat({IntOperand(a_scope), " * ", std::to_string(4 << Pick(4))});
    case 3:
        return Cat(
            {"(", IntOperand(a_scope), " + ", IntConstant(), ") % ", std::to_string(Pick(9) + 1)});
    default:
        return IntOperand(a_scope);
    }
}

// Values of every type; null removes the key.
std::string Generator::Value(const Scope& a_scope)
{
    switch (Pick(12))
    {
    case 0:
        return FloatConstant();
    case 1:
        return m_texts ? "\"v\"" : "-0.5";
    case 2:
        return "{ w = " + IntOperand(a_scope) + " }";
    case 3:
        return "function(x) { return x; }";
    case 4:
        return "null";
    case 5:
        return AnyOperand(a_scope);
    default:
        return IntExpression(a_scope, 2);
    }
}

void Generator::SetGlobal(const Scope& a_scope, const std::string& a_name,
                          const std::string& a_value)
{
    // a function declares a global before it writes one; the top level declared them all
    Line((a_scope.inFunction ? "global " : "") + a_name + " = " + a_value + ";");
}

void Generator::Show(const Scope& a_scope)
{
    std::string line = "show(\"at\"";
    for (const std::vector<std::string>* names :
         {&a_scope.ints, &a_scope.counters, &a_scope.floats})
    {
        for (const std::string& name : *names)
        {
            line += ", " + name;
        }
    }
    Line(line + ");");
}

// x = a op1 b op2 k (op3 k2) with locals a and b, mostly ints: the shape the scaled step
// takes where op1 and op2 are int arithmetic, and shapes it turns down (a comparison, a
// division, a further operator) at other places of the same code.
void Generator::ScaledStatement(const Scope& a_scope)
{
    static const char* const outer[] = {"+", "-", "|", "^", "&", "+", "-", "<", "==", ">="};
    static const char* const inner[] = {"*", "%", "*", "/", "&"};
    std::vector<std::string> locals = a_scope.ints;
    locals.insert(locals.end(), a_scope.counters.begin(), a_scope.counters.end());
    const std::string a = Chance(85) ? OneOf(locals) : AnyOperand(a_scope);
    const std::string b = Chance(85) ? OneOf(locals) : AnyOperand(a_scope);
    const char* op1 = outer[Pick(10)];
    const char* op2 = inner[Pick(5)];
    if (op2[0] == '&')
    {
        // & binds looser than +: a + b & k is (a + b) & k, a shape of its own
        op1 = "+";
    }
    std::string text = Cat({a, " ", op1, " ", b, " ", op2, " ", IntConstant()});
    if (Chance(50))
    {
        static const char* const last[] = {"-", "+", "*", "%", "|"};
        text += Cat({" ", last[Pick(5)], " ", IntConstant()});
    }
    if (Chance(20))
    {
        Line(Cat({"if (", text, ") { ", OneOf(a_scope.ints), " = ", IntOperand(a_scope), "; }"}));
        return;
    }
    Line(Cat({OneOf(a_scope.ints), " = ", text, ";"}));
}

void Generator::ElementStatement(const Scope& a_scope)
{
    if (a_scope.tables.empty())
    {
        return;
    }
    const std::string t = OneOf(a_scope.tables);
    const std::string v = OneOf(a_scope.ints);
    if (Chance(12))
    {
        // an operator's int result that a table read or write takes next: keys filled and
        // read back by computed keys, and keys of another type or an object that is not a
        // table (an error on both paths)
        switch (Pick(6))
        {
        case 0:
            Line(Cat({t, "[", AnyOperand(a_scope), "] = ", IntOperand(a_scope), " & ",
                      IntConstant(), ";"}));
            break;
        case 1:
            Line(Cat({t, "[\"k\"] = ", IntOperand(a_scope), " ^ ", IntOperand(a_scope), "; ", v,
                      " = ", t, "[\"k\"] + 1;"}));
            break;
        case 2:
            Line(Cat({v, " = ", OneOf(a_scope.others), "[", IntOperand(a_scope), " + ",
                      IntConstant(), "];"}));
            break;
        case 3:
            Line(Cat({OneOf(a_scope.others), "[", IntOperand(a_scope), "] = ", IntOperand(a_scope),
                      " * ", IntConstant(), ";"}));
            break;
        case 5:
        {
            // keys brought into range by an operator on two computed ints, written and read
            // back by the same key
            static const char* const ranges[] = {"%", "&", "|", "^", "<<", ">>"};
            const std::string key = Cat({"(", IntOperand(a_scope), " * 3) ", ranges[Pick(6)], " (",
                                         IntOperand(a_scope), " - 1)"});
            Line(Cat({t, "[", key, "] = ", IntOperand(a_scope), ";"}));
            const std::string other =
                Cat({"(", IntOperand(a_scope), " + 1) ", ranges[Pick(6)], " 7"});
            Line(
                Cat({v, " = ", t, "[", key, "] + ", t, "[", other, "]; show(\"read\", ", v, ");"}));
            break;
        }
        default:
            Line(Cat({"for (kf = 0; kf < 12; kf += 1) { ", t, "[(kf * 5) % 12] = kf & 3; } ", v,
                      " = ", t, "[(", OneOf(a_scope.ints), " * 7) & 7] + ", t, "[(",
                      OneOf(a_scope.ints), " + 3) & 7]; show(\"read\", ", v, ");"}));
            break;
        }
        return;
    }
    switch (Pick(7))
    {
    case 0:
        Line(Cat({t, "[", Key(a_scope), "] = ", Value(a_scope), ";"}));
        break;
    case 1:
        Line(Cat({v, " = ", t, "[", Key(a_scope), "];"}));
        break;
    case 2:
    {
        // v = t[i] op r; t[i] = v: the element update through locals
        const std::string i =
            !a_scope.counters.empty() && Chance(70) ? OneOf(a_scope.counters) : OneOf(a_scope.ints);
        const std::string r = OneOf(a_scope.ints);
        if (i == v || r == v)
        {
            return;
        }
        static const char* const ops[] = {"+", "-", "*", "|", "^", "&", "%"};
        Line(Cat(
            {v, " = ", t, "[", i, "] ", ops[Pick(7)], " ", r, "; ", t, "[", i, "] = ", v, ";"}));
        break;
    }
    case 3:
        Line(Cat({t, "[", Key(a_scope), "] = null;"}));
        break;
    case 4:
        Line(Cat({t, "[", Key(a_scope), "] = ", t, "[", Key(a_scope), "] + ", IntOperand(a_scope),
                  ";"}));
        break;
    case 5:
        Line("foreach (key and value in " + t + ") { show(\"entry\", key, value); }");
        break;
    default:
        Line(Cat({v, " = ", IntOperand(a_scope), " + ", t, "[", Key(a_scope), "];"}));
        break;
    }
}

void Generator::CallStatement(const Scope& a_scope)
{
    const std::string v = OneOf(a_scope.ints);
    switch (Pick(9))
    {
    case 0:
        Line(Cat({v, " = F0(", AnyOperand(a_scope), ", ", IntOperand(a_scope), ");"}));
        break;
    case 1:
        Line(Cat({v, " = FR(", IntOperand(a_scope), " % 9);"}));
        break;
    case 2:
        Line(Cat({v, " = O.m(", IntOperand(a_scope), ");"}));
        break;
    case 3:
        Line(Cat({v, " = O.twice(", IntOperand(a_scope), ");"}));
        break;
    case 4:
        Line(Cat({v, " = O:FT(", IntOperand(a_scope), ");"}));
        break;
    case 5:
        Line(Cat(
            {v, " = tableCount(", a_scope.tables.empty() ? "{}" : OneOf(a_scope.tables), ");"}));
        break;
    case 6:
        Line(Cat(
            {"r = pair(", AnyOperand(a_scope), ", ", IntOperand(a_scope), "); ", v, " = r[1];"}));
        break;
    case 7:
        // the type's name is a text: kept out of the int locals unless texts may join
        Line(Cat({m_texts ? v : "name", " = typeName(", AnyOperand(a_scope), ");"}));
        break;
    default:
        if (Chance(30))
        {
            Line(Cat({"sysCollectGarbage(", Chance(20) ? "1" : "", ");"}));
        }
        else
        {
            Line(Cat({"garbage = { a = ", IntOperand(a_scope), ", b = \"t\" };"}));
        }
        break;
    }
}

void Generator::Loop(Scope& a_scope, int a_depth)
{
    const std::string counter = "i" + std::to_string(m_loopDepth);
    const std::string guard = "g" + std::to_string(m_guards++);
    const bool floatCounter = Chance(10);
    const std::string start =
        floatCounter ? FloatConstant() : (Chance(10) ? "2147483640" : IntConstant());
    std::string bound = Chance(70) ? std::to_string(Pick(12) + 1) : OneOf(a_scope.ints);
    if (Chance(8))
    {
        bound = "2147483647";
    }
    static const char* const compares[] = {"<", "<", "<=", ">", "!=", ">="};
    const char* compare = compares[Pick(6)];
    const bool down = compare[0] == '>';
    const std::string step = std::to_string(Pick(3) + 1);
    std::string stepText;
    switch (Pick(3))
    {
    case 0:
        stepText = counter + (down ? " -= " : " += ") + step;
        break;
    case 1:
        stepText = counter + " = " + counter + (down ? " - " : " + ") + step;
        break;
    default:
        stepText = counter + " = " + counter + " + " + (down ? "-" : "") + step;
        break;
    }
    const std::string test = counter + " " + compare + " " + bound;
    Line(guard + " = 0;");
    const int form = Pick(10);
    if (form < 6)
    {
        Line("for (" + counter + " = " + start + "; " + test + "; " + stepText + ") {");
    }
    else if (form < 9)
    {
        Line(counter + " = " + start + ";");
        Line("while (" + test + ") {");
    }
    else
    {
        Line(counter + " = " + start + ";");
        Line("dowhile (" + test + ") {");
    }
    ++m_indent;
    Line(guard + " = " + guard + " + 1; if (" + guard + " > " + std::to_string(8 + Pick(24)) +
         ") { break; }");
    Scope inner = a_scope;
    inner.counters.push_back(counter);
    ++m_loopDepth;
    if (Chance(15))
    {
        // int to float in the middle of the loop, or a jump of the counter
        Line(Cat({"if (", counter, " == ", IntConstant(), ") { ", counter, " = ", counter, " + ",
                  Chance(50) ? "0.5" : IntConstant(), "; }"}));
    }
    if (Chance(15) && bound.size() == 1 && !isdigit((unsigned char)bound[0]))
    {
        Line("if (" + counter + " % 3 == 1) { " + bound + " = " + bound + " - 1; }");
    }
    if (Chance(20))
    {
        Line(Cat({"if (", Condition(inner), ") { ", Chance(50) ? "break" : "continue", "; }"}));
    }
    Statements(inner, 1 + Pick(3), a_depth + 1);
    if (Chance(40))
    {
        ScaledStatement(inner);
    }
    if (Chance(20))
    {
        SetGlobal(inner, Global(), counter);
    }
    --m_loopDepth;
    if (form >= 6)
    {
        Line(stepText + ";");
    }
    --m_indent;
    Line("}");
}

// The scope of a function of generated code: parameters p and q, and locals.
Scope FunctionScope(bool a_texts)
{
    Scope scope;
    scope.inFunction = true;
    scope.ints = {"p", "q", "l0"};
    scope.floats = {"lf"};
    scope.others = {"ln"};
    if (a_texts)
    {
        scope.others.push_back("ls");
    }
    scope.tables = {"lt"};
    return scope;
}

void Generator::ThreadStatement(const Scope& a_scope)
{
    if (m_threads >= 3 || a_scope.inFunction || m_loopDepth > 0)
    {
        return;
    }
    ++m_threads;
    Line("thread(function(p, q) {");
    ++m_indent;
    Scope scope = FunctionScope(m_texts);
    Line(Cat(
        {"l0 = ", IntConstant(), "; lf = ", FloatConstant(), "; ln = null; ls = \"w\"; lt = T1;"}));
    const std::string guard = "g" + std::to_string(m_guards++);
    Line(guard + " = 0;");
    Line("for (i0 = 0; i0 < " + std::to_string(3 + Pick(10)) + "; i0 += 1) {");
    ++m_indent;
    Line(guard + " = " + guard + " + 1; if (" + guard + " > 40) { break; }");
    Scope inner = scope;
    inner.counters.push_back("i0");
    m_loopDepth = 1;
    Statements(inner, 1 + Pick(3), 2);
    Line(Chance(80) ? "yield();" : "sleep(0.02);");
    if (Chance(30))
    {
        const std::string name = Global();
        SetGlobal(inner, name, Global() + " + i0");
    }
    m_loopDepth = 0;
    --m_indent;
    Line("}");
    Show(scope);
    --m_indent;
    Line(Cat({"}, ", IntOperand(a_scope), ", ", AnyOperand(a_scope), ");"}));
}

void Generator::Statement(Scope& a_scope, int a_depth)
{
    --m_statementsLeft;
    const int pick = Pick(100);
    if (pick < 14 && a_depth < 3 && m_statementsLeft > 2)
    {
        Loop(a_scope, a_depth);
    }
    else if (pick < 26)
    {
        ScaledStatement(a_scope);
    }
    else if (pick < 38)
    {
        Line(Cat({OneOf(a_scope.ints), " = ", IntExpression(a_scope, 2), ";"}));
    }
    else if (pick < 44)
    {
        Line(Cat({OneOf(a_scope.floats), " = ", NumberExpression(a_scope, 2), ";"}));
    }
    else if (pick < 60)
    {
        ElementStatement(a_scope);
    }
    else if (pick < 70)
    {
        CallStatement(a_scope);
    }
    else if (pick < 76)
    {
        const std::string name = Global();
        SetGlobal(a_scope, name, Cat({Global(), " + ", IntOperand(a_scope)}));
    }
    else if (pick < 80 && a_depth < 3)
    {
        Line("if (" + Condition(a_scope) + ") {");
        ++m_indent;
        Statements(a_scope, 1 + Pick(2), a_depth + 1);
        --m_indent;
        if (Chance(40))
        {
            Line("} else {");
            ++m_indent;
            Statements(a_scope, 1, a_depth + 1);
            --m_indent;
        }
        Line("}");
    }
    else if (pick < 84)
    {
        ThreadStatement(a_scope);
    }
    else if (pick < 87)
    {
        // a run of joins, in a program with texts: the fast path joins it in one go, an int
        // operator on locals included
        if (m_texts)
        {
            static const char* const ops[] = {"+", "-", "*", "%", "|", "^", "&", "<<", ">>", "/"};
            const std::string part = Chance(50)
                                         ? Cat({"(", IntOperand(a_scope), " ",
                                                ops[Pick((int)(sizeof(ops) / sizeof(ops[0])))], " ",
                                                IntOperand(a_scope), ")"})
                                         : AnyOperand(a_scope);
            Line(Cat({OneOf(a_scope.others), " = \"k\" + ", IntOperand(a_scope), " + \":\" + ",
                      part, Chance(50) ? " + \"e\";" : ";"}));
        }
    }
    else if (pick < 88 && Chance(40))
    {
        // a run-time error now and then: its text and place are compared too
        static const char* const errors[] = {"x = \"s\" - 1;", "x = null.x;", "x = 3; x();",
                                             "x = ~1.5;"};
        Line(errors[Pick(4)]);
    }
    else
    {
        Show(a_scope);
    }
}

void Generator::Statements(Scope& a_scope, int a_count, int a_depth)
{
    for (int i = 0; i < a_count && m_statementsLeft > 0; ++i)
    {
        Statement(a_scope, a_depth);
    }
}

gmDiffProgram Generator::Program()
{
    gmDiffProgram program;
    m_texts = Chance(25);
    Line("global G0 = 0; global G1 = 1; global G2 = 2; global G3 = -3; global G4 = 0.5;"
         " global G5 = 7;");
    Line("global T0 = {}; global T1 = { 1, 2, 3 }; global T2 = {};");
    Line("global F0 = function(p, q) { if (p < q) { return p * 2 + q; } return p - q; };");
    Line("global FR = function(p) { if (p <= 0) { return 0; } return p + FR(p - 1); };");
    Line("global FT = function(p) { return this.v * p + 1; };");
    Line("global O = { v = 3, m = FT, twice = function(p) { return this.m(p) + this.m(1); } };");
    // a function of generated code, called in loops
    Line("global F1 = function(p, q) {");
    ++m_indent;
    Scope functionScope = FunctionScope(m_texts);
    Line("l0 = 1; lf = 0.25; ln = null; ls = \"f\"; lt = T2;");
    m_statementsLeft = 6;
    Statements(functionScope, 4, 2);
    Line("return l0 + p;");
    --m_indent;
    Line("};");

    Scope scope;
    scope.ints = {"a", "b", "c", "d"};
    scope.floats = {"f"};
    scope.others = {"n"};
    if (m_texts)
    {
        scope.others.push_back("s");
    }
    scope.tables = {"t", "u"};
    Line(Cat({"a = ", IntConstant(), "; b = ", IntConstant(), "; c = ", IntConstant(),
              "; d = 5; f = ", FloatConstant(), "; s = \"s\"; n = null; t = T0; u = T2;"}));
    m_statementsLeft = 20 + Pick(30);
    while (m_statementsLeft > 0)
    {
        Statement(scope, 0);
        if (Chance(15))
        {
            Line("d = F1(" + IntOperand(scope) + ", d);");
        }
    }
    Show(scope);
    // the budget: none, or one that loops of this size may well run past
    static const int budgets[] = {0, 0, 300, 1500, 6000, 40000};
    program.m_budget = budgets[Pick(6)];
    if (program.m_budget > 0 && Chance(30))
    {
        // a runaway loop, stopped by the budget at the same jump on both paths
        Line("for (i9 = 0; i9 >= 0; i9 += 1) { " + Global() + " = i9; }");
    }
    program.m_text = m_out;
    program.m_compareMemory = !m_texts;
    program.m_debug = Chance(50);
    return program;
}
// Values that meet the constants below on equal values and on overlapping bits, the int
// limits, and now and then a float, a text or null.
std::string Generator::OperatorValue()
{
    static const char* const values[] = {"-7",
                                         "-1",
                                         "0",
                                         "1",
                                         "2",
                                         "3",
                                         "5",
                                         "7",
                                         "12",
                                         "31",
                                         "-2147483647",
                                         "2147483647",
                                         "-2147483647 - 1",
                                         "65535"};
    const int pick = Pick(100);
    if (pick < 4)
    {
        return "0.5";
    }
    if (pick < 6)
    {
        return pick == 4 ? "\"s\"" : "null";
    }
    return values[Pick((int)(sizeof(values) / sizeof(values[0])))];
}

// The left operand: a local, an int computed right before the operator, or a constant.
std::string Generator::OperatorLeft()
{
    static const char* const locals[] = {"a", "b", "c", "d"};
    switch (Pick(4))
    {
    case 0:
    case 1:
        return locals[Pick(4)];
    case 2:
        return Cat({"(", locals[Pick(4)], " ^ ", locals[Pick(4)], ")"});
    default:
        return OperatorValue();
    }
}

// Every int operator right after a local, a computed int, a constant or 1, as a value and as
// a condition, on locals that change as the program runs.
gmDiffProgram Generator::OperatorProgram()
{
    static const char* const ops[] = {"+",  "-", "*", "%",  "|",  "^",  "&", "<<",
                                      ">>", "<", ">", "<=", ">=", "==", "!="};
    static const char* const locals[] = {"a", "b", "c", "d"};
    static const char* const constants[] = {"1", "1",  "0",  "2",  "3", "5",
                                            "7", "12", "31", "33", "-1"};
    gmDiffProgram program;
    Line(Cat({"a = ", OperatorValue(), "; b = ", OperatorValue(), "; c = ", OperatorValue(),
              "; d = ", OperatorValue(), "; z = 0;"}));
    const int count = 20 + Pick(30);
    for (int i = 0; i < count; ++i)
    {
        const std::string left = OperatorLeft();
        const char* op = ops[Pick(15)];
        const std::string right =
            Chance(50) ? std::string(locals[Pick(4)]) : std::string(constants[Pick(11)]);
        const std::string expression = Cat({left, " ", op, " ", right});
        if (Chance(25))
        {
            Line(Cat({"if (", expression, ") { z = z + 1; } else { z = z - 2; }"}));
        }
        else
        {
            Line(Cat({locals[Pick(4)], " = ", expression, ";"}));
        }
        if (Chance(15))
        {
            // a fresh value, so that comparisons' 0 and 1 do not take over
            Line(Cat({locals[Pick(4)], " = ", OperatorValue(), ";"}));
        }
        if (Chance(30))
        {
            Line("show(\"at\", a, b, c, d, z);");
        }
    }
    Line("show(\"at\", a, b, c, d, z);");
    program.m_text = m_out;
    program.m_debug = Chance(50);
    return program;
}
// Runs of joins whose parts are texts, locals and operators on locals (every operator, so
// that the run takes some and leaves others), on locals that now and then hold a float, a
// text or null, at the top level and in a counting loop.
gmDiffProgram Generator::JoinProgram()
{
    static const char* const ops[] = {"+",  "-", "*", "%",  "|", "^", "&", "<<",
                                      ">>", "/", "<", "==", "+", "*", "%", "<<"};
    static const char* const locals[] = {"a", "b", "c", "d"};
    static const char* const constants[] = {"1", "0", "2", "3", "7", "31", "-1", "65536"};
    static const char* const others[] = {"0.5", "\"t\"", "null", "-2.25"};
    auto part = [&]() -> std::string
    {
        const int pick = Pick(10);
        if (pick < 5)
        {
            const std::string right =
                Chance(50) ? std::string(locals[Pick(4)]) : std::string(constants[Pick(8)]);
            return Cat({"(", locals[Pick(4)], " ", ops[Pick(16)], " ", right, ")"});
        }
        if (pick < 8)
        {
            return locals[Pick(4)];
        }
        return pick == 8 ? "\"x\"" : constants[Pick(8)];
    };
    auto join = [&](const std::string& a_first)
    {
        std::string text = a_first;
        const int parts = 2 + Pick(5);
        for (int i = 0; i < parts; ++i)
        {
            text += Cat({" + ", part(), Chance(50) ? " + \":\"" : ""});
        }
        return text;
    };
    gmDiffProgram program;
    Line(Cat({"a = ", OperatorValue(), "; b = ", OperatorValue(), "; c = ", OperatorValue(),
              "; d = ", OperatorValue(), "; s = null;"}));
    const int count = 10 + Pick(20);
    for (int i = 0; i < count; ++i)
    {
        if (Chance(15))
        {
            Line(Cat({locals[Pick(4)], " = ", others[Pick(4)], ";"}));
        }
        else if (Chance(20))
        {
            Line(Cat({locals[Pick(4)], " = ", OperatorValue(), ";"}));
        }
        if (Chance(20))
        {
            Line(Cat(
                {"for (i = 0; i < 4; i += 1) { s = ", join("\"r\" + i"), "; show(\"at\", s); }"}));
        }
        else
        {
            Line(Cat({"s = ", join("\"k\""), ";"}));
            Line("show(\"at\", s);");
        }
    }
    program.m_text = m_out;
    program.m_debug = Chance(50);
    // the fast path interns only the whole text of a run
    program.m_compareMemory = false;
    return program;
}
} // namespace

gmDiffProgram gmGenerateProgram(gmDiffChoices& a_choices)
{
    Generator generator(a_choices);
    return generator.Program();
}

gmDiffProgram gmGenerateOperatorProgram(gmDiffChoices& a_choices)
{
    Generator generator(a_choices);
    return generator.OperatorProgram();
}

gmDiffProgram gmGenerateJoinProgram(gmDiffChoices& a_choices)
{
    Generator generator(a_choices);
    return generator.JoinProgram();
}

void gmMutateProgram(gmDiffProgram& a_program, gmDiffChoices& a_choices)
{
    static const char kOperators[] = "+-*/%<>|^&";
    static const char* const kNumbers[] = {"0",  "1",          "-1",  "3",  "31",
                                           "32", "2147483647", "0.5", "-8", "65535"};
    std::string& text = a_program.m_text;
    // the places that may change: operator characters, and numbers not part of a name
    std::vector<size_t> places;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = (unsigned char)text[i];
        const unsigned char before = i > 0 ? (unsigned char)text[i - 1] : ' ';
        const bool afterName = isalnum(before) || before == '_' || before == '.';
        if (std::string(kOperators).find((char)c) != std::string::npos ||
            (isdigit(c) && !afterName))
        {
            places.push_back(i);
        }
    }
    const int changes = places.empty() ? 0 : 1 + a_choices.Pick(4);
    for (int n = 0; n < changes; ++n)
    {
        // from the end, so that earlier places stay where they were
        const size_t at = places[places.size() - 1 - (size_t)a_choices.Pick((int)places.size())];
        if (at >= text.size())
        {
            continue;
        }
        if (isdigit((unsigned char)text[at]))
        {
            size_t end = at;
            while (end < text.size() && (isdigit((unsigned char)text[end]) || text[end] == '.'))
            {
                ++end;
            }
            text.replace(at, end - at, kNumbers[a_choices.Pick(10)]);
        }
        else
        {
            text[at] = kOperators[a_choices.Pick((int)sizeof(kOperators) - 1)];
        }
    }
    // a mutated program may loop long or keep growing: it always has a budget, and its memory
    // figures are compared only where it had no texts
    if (a_program.m_budget == 0)
    {
        a_program.m_budget = 40000;
    }
}
