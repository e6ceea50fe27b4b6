// The parser is a hand-written recursive descent over the scanner's tokens. Where the
// grammar's own parser would reduce by default, an unexpected token is reported against
// what the enclosing construct needs next (at most four tokens are named).
#include "gmCodeTree.h"

#include "gmLog.h"
#include "gmScanner.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

// Turns script text into a tree of linked nodes that starts at g_codeTree, and can print that
// tree. gmCodeTree::Lock hands the text to the scanner and runs a gmParser, whose methods each
// consume one construct and return its node, or null for an empty one. Number operations are
// folded as soon as their operands are parsed. A syntax error is logged through gmerror and thrown
// as gmParseError, which Lock turns into its return value. Nodes and copied text live in memory
// held by the one gmCodeTree, so every pointer into the tree dies at Unlock, which must come
// before the next Lock.
gmCodeTreeNode* g_codeTree = nullptr;

namespace
{
// Carries the value that Lock returns: 1 for a syntax error, 2 for nesting that is too deep.
// Throwing it leaves all the active parse methods at once, so none of them has to test what a
// nested call returned.
struct gmParseError
{
    int m_result;
};

// Indexed directly by operator value in gmGetOperatorTypeName, so the entries must stay in the
// order of the CTNOT enumeration. An operator inserted in the middle of one needs the same place
// in the other.
const char* const s_operatorTypeNames[] = {"CTNOT_INVALID",
                                           "CTNOT_DOT",
                                           "CTNOT_UNARY_PLUS",
                                           "CTNOT_UNARY_MINUS",
                                           "CTNOT_UNARY_COMPLEMENT",
                                           "CTNOT_UNARY_NOT",
                                           "CTNOT_PRE_DEC",
                                           "CTNOT_PRE_INC",
                                           "CTNOT_ARRAY_INDEX",
                                           "CTNOT_TIMES",
                                           "CTNOT_DIVIDE",
                                           "CTNOT_REM",
                                           "CTNOT_ADD",
                                           "CTNOT_MINUS",
                                           "CTNOT_LT",
                                           "CTNOT_GT",
                                           "CTNOT_LTE",
                                           "CTNOT_GTE",
                                           "CTNOT_EQ",
                                           "CTNOT_NEQ",
                                           "CTNOT_AND",
                                           "CTNOT_OR",
                                           "CTNOT_BIT_OR",
                                           "CTNOT_BIT_XOR",
                                           "CTNOT_BIT_AND",
                                           "CTNOT_SHIFT_LEFT",
                                           "CTNOT_SHIFT_RIGHT",
                                           "CTNOT_ASSIGN",
                                           "CTNOT_ASSIGN_FIELD"};

// Token codes below 256 are the character itself, shown in quotes; larger codes belong to named
// tokens and get their text from gmTokenName.
std::string TokenDisplayName(int a_token)
{
    if (a_token < 256)
    {
        return std::string("'") + (char)a_token + "'";
    }
    return gmTokenName(a_token);
}

// Appends list b behind the last sibling of list a.
gmCodeTreeNode* Attach(gmCodeTreeNode* a_a, gmCodeTreeNode* a_b)
{
    if (a_a == nullptr)
    {
        return a_b;
    }
    if (a_b == nullptr)
    {
        return a_a;
    }
    gmCodeTreeNode* last = a_a;
    while (last->m_sibling)
    {
        last = last->m_sibling;
    }
    last->m_sibling = a_b;
    // The parent of a later sibling is the sibling before it, not the node that owns the list.
    // Code climbing from such a node passes back through the whole list before it reaches the
    // owner.
    a_b->m_parent = last;
    return a_a;
}

// Builds a sibling list in order; appending costs the length of what is appended only.
struct ListBuilder
{
    gmCodeTreeNode* m_head = nullptr;
    gmCodeTreeNode* m_tail = nullptr;

    // Accepts a single node or a whole sibling list. Null is ignored, which lets callers append
    // the result of an empty statement without a test.
    void Append(gmCodeTreeNode* a_list)
    {
        if (a_list == nullptr)
        {
            return;
        }
        if (m_tail)
        {
            m_tail->m_sibling = a_list;
            a_list->m_parent = m_tail;
        }
        else
        {
            // The first node gets no parent here; it receives one when the caller passes m_head to
            // SetChild. The list returned by Program has no owner, so its head keeps a null
            // parent.
            m_head = a_list;
        }
        m_tail = a_list;
        // One append may bring several nodes: a declaration with an initial value arrives as a
        // declaration followed by an assignment. The tail has to move past both, or the next
        // append would cut the assignment off.
        while (m_tail->m_sibling)
        {
            m_tail = m_tail->m_sibling;
        }
    }
};

// Holds one current token, and each parse method starts with that token being the first of its
// construct and ends with the current token being the first one after it. A new method must keep
// to this, since its callers test m_token straight after it returns. The object serves a single
// parse.
class gmParser
{
  public:
    explicit gmParser(gmCodeTree& a_tree) : m_tree(a_tree) {}

    // Advance loads the first token before anything looks at m_token. A script of just ';'
    // succeeds and yields a null head, so a null tree by itself does not mean failure; the result
    // of Lock tells the two apart.
    gmCodeTreeNode* Program()
    {
        Advance();
        ListBuilder list;
        bool any = false;
        // Token 0 is the end of the input. The second condition forces one pass through the loop
        // for an empty script, so that it is reported as an error.
        while (m_token != 0 || !any)
        {
            if (m_token == 0)
            {
                Fail({}); // a script needs one statement
            }
            list.Append(Statement());
            any = true;
        }
        return list.m_head;
    }

  private:
    // A token saved by PeekNext. Text and line are copied because the scanner's globals describe
    // just the token it scanned last.
    struct Token
    {
        int m_kind;
        std::string m_text;
        int m_line;
    };

    // Takes the next token from the saved ones if there are any, otherwise from the scanner. In
    // both cases the old line moves to m_lastLine before m_tokenLine changes, because EndNode
    // needs the line of the token just consumed.
    void Advance()
    {
        if (!m_ahead.empty())
        {
            Token next = m_ahead.front();
            m_ahead.erase(m_ahead.begin());
            m_lastLine = m_tokenLine;
            m_token = next.m_kind;
            m_text = next.m_text;
            m_tokenLine = next.m_line;
            return;
        }
        m_lastLine = m_tokenLine;
        m_token = gmlex();
        m_text.assign(gmtext ? gmtext : "", (size_t)gmleng);
        m_tokenLine = gmlineno;
    }

    // Reads one token beyond the current one without changing m_token, m_text or the line fields.
    // Repeated calls return the same saved token until Advance takes it. The scanner's gmlineno
    // does move on, so it can already be ahead of m_tokenLine.
    int PeekNext()
    {
        if (m_ahead.empty())
        {
            int kind = gmlex();
            m_ahead.push_back({kind, std::string(gmtext ? gmtext : "", (size_t)gmleng), gmlineno});
        }
        return m_ahead.front().m_kind;
    }

    // Logs the error and throws, so code after a call is not reached and callers need no return.
    // An empty list gives the bare message, which suits places where too many tokens could follow
    // to name them.
    [[noreturn]] void Fail(std::vector<int> a_expected)
    {
        std::string message = "parse error";
        if (!a_expected.empty() && a_expected.size() <= 4)
        {
            // Sorting by token code makes the message independent of the order at the call. Plain
            // characters come before named tokens, and ';' (59) is named before '=' (61).
            std::sort(a_expected.begin(), a_expected.end());
            for (size_t i = 0; i < a_expected.size(); ++i)
            {
                message += i == 0 ? ", expecting `" : " or `";
                message += TokenDisplayName(a_expected[i]);
                message += "'";
            }
        }
        gmerror(message.c_str());
        throw gmParseError{1};
    }

    void Expect(int a_token)
    {
        if (m_token != a_token)
        {
            Fail({a_token});
        }
        Advance();
    }

    // Nesting is bounded like the grammar parser's state stack.
    struct Depth
    {
        explicit Depth(gmParser& a_parser) : m_parser(a_parser)
        {
            // The destructor does not run when the constructor throws, so the count stays one too
            // high after this error. That has no effect, because Lock discards the parser when the
            // exception leaves its try block.
            if (++m_parser.m_depth > gmCodeTree::PARSER_STACK_MAX)
            {
                gmerror("parser stack overflow");
                throw gmParseError{2};
            }
        }
        ~Depth() { --m_parser.m_depth; }
        gmParser& m_parser;
    };

    // A node whose end is known only from the token after it: the line of that token.
    gmCodeTreeNode* Node(gmCodeTreeNodeType a_type, int a_subType, int a_subTypeType = 0)
    {
        return gmCodeTreeNode::Create(a_type, a_subType, m_tokenLine, a_subTypeType);
    }

    // A node complete with its last token: the line of that token.
    gmCodeTreeNode* EndNode(gmCodeTreeNodeType a_type, int a_subType, int a_subTypeType = 0)
    {
        return gmCodeTreeNode::Create(a_type, a_subType, m_lastLine, a_subTypeType);
    }

    // The first token alone picks the kind of statement, so no backtracking is needed. The result
    // may be null for a lone ';' or a list of two nodes for a declaration with a value; callers
    // must cope with both.
    gmCodeTreeNode* Statement()
    {
        Depth depth(*this);
        switch (m_token)
        {
        case KEYWORD_LOCAL:
        case KEYWORD_GLOBAL:
        case KEYWORD_MEMBER:
            return VarStatement();
        case KEYWORD_IF:
        case KEYWORD_FORK:
        case KEYWORD_SWITCH:
            return SelectionStatement();
        case KEYWORD_WHILE:
        case KEYWORD_DOWHILE:
        case KEYWORD_FOR:
        case KEYWORD_FOREACH:
            return IterationStatement();
        case KEYWORD_CONTINUE:
        case KEYWORD_BREAK:
        case KEYWORD_RETURN:
            return JumpStatement();
        // An opening brace also lands here and is read by Primary as a table literal. Blocks are
        // parsed just where a construct such as if, a loop or a function asks for
        // CompoundStatement.
        default:
            return ExpressionStatement();
        }
    }

    // Also used for the first part of a for header, since it consumes the ';' itself. For that
    // reason a for header takes an expression there but no local, global or member declaration.
    gmCodeTreeNode* ExpressionStatement()
    {
        if (m_token == ';')
        {
            Advance();
            return nullptr;
        }
        gmCodeTreeNode* node = AssignmentExpression();
        Expect(';');
        return node;
    }

    gmCodeTreeNode* Identifier()
    {
        if (m_token != IDENTIFIER)
        {
            Fail({IDENTIFIER});
        }
        // The node is made before Advance, while m_tokenLine and m_text still belong to the
        // identifier.
        gmCodeTreeNode* node = Node(CTNT_EXPRESSION, CTNET_IDENTIFIER);
        node->m_data.m_string = m_tree.CopyText(m_text.c_str(), m_text.size());
        Advance();
        return node;
    }

    // Produces a declaration node, and for a form with '=' also an assignment node linked behind
    // it as a sibling. So local a = 1; becomes a declaration of a followed by an assignment of 1
    // to a.
    gmCodeTreeNode* VarStatement()
    {
        int scope = m_token == KEYWORD_LOCAL
                        ? CTVT_LOCAL
                        : (m_token == KEYWORD_GLOBAL ? CTVT_GLOBAL : CTVT_MEMBER);
        Advance();
        gmCodeTreeNode* identifier = Identifier();
        gmCodeTreeNode* declaration = Node(CTNT_DECLARATION, CTNDT_VARIABLE, scope);
        declaration->SetChild(0, identifier);
        if (m_token == ';')
        {
            Advance();
            // The node was created when the current token was the one after the name. Its line is
            // now set to that of the ';', which Advance has just moved into m_lastLine.
            declaration->m_lineNumber = m_lastLine;
            return declaration;
        }
        if (m_token != '=')
        {
            Fail({';', '='});
        }
        Advance();
        gmCodeTreeNode* value = ConstantExpression();
        Expect(';');
        declaration->m_lineNumber = m_lastLine;
        gmCodeTreeNode* assign = EndNode(CTNT_EXPRESSION, CTNET_OPERATION, CTNOT_ASSIGN);
        // The identifier node is shared: it is child 0 of the declaration and of the assignment.
        // SetChild overwrites m_parent, so it ends up pointing to the assignment, and a walk over
        // the tree visits the identifier twice.
        assign->SetChild(0, identifier);
        assign->SetChild(1, value);
        return Attach(declaration, assign);
    }

    // Child 0 is the list of statements, or null for an empty block. The node carries the line of
    // the closing brace.
    gmCodeTreeNode* CompoundStatement()
    {
        Depth depth(*this);
        Expect('{');
        ListBuilder list;
        // Statements are read until the matching brace; nested braces are consumed by the calls
        // inside, so the first '}' seen here closes this block.
        while (m_token != '}')
        {
            if (m_token == 0)
            {
                Fail({});
            }
            list.Append(Statement());
        }
        Advance();
        gmCodeTreeNode* node = EndNode(CTNT_STATEMENT, CTNST_COMPOUND);
        node->SetChild(0, list.m_head);
        return node;
    }

    gmCodeTreeNode* ParenthesisedCondition()
    {
        Expect('(');
        gmCodeTreeNode* condition = ConstantExpression();
        Expect(')');
        return condition;
    }

    // Handles if, fork and switch. Bodies must be blocks in braces, which also settles which if an
    // else belongs to without any further rule.
    gmCodeTreeNode* SelectionStatement()
    {
        if (m_token == KEYWORD_IF)
        {
            Advance();
            gmCodeTreeNode* condition = ParenthesisedCondition();
            gmCodeTreeNode* body = CompoundStatement();
            // The line comes from the condition and not from the current token, which by now is
            // beyond the body. Child 0 is the condition, 1 the body and 2 the else part, which
            // stays null without an else.
            gmCodeTreeNode* node =
                gmCodeTreeNode::Create(CTNT_STATEMENT, CTNST_IF, condition->m_lineNumber);
            node->SetChild(0, condition);
            node->SetChild(1, body);
            if (m_token == KEYWORD_ELSE)
            {
                Advance();
                if (m_token == '{')
                {
                    node->SetChild(2, CompoundStatement());
                }
                else if (m_token == KEYWORD_IF || m_token == KEYWORD_FORK ||
                         m_token == KEYWORD_SWITCH)
                {
                    // An else if chain is nested: the second if becomes child 2 of the first, and
                    // its own else becomes child 2 of the second. Other statements, such as a
                    // while, need braces after else.
                    node->SetChild(2, SelectionStatement());
                }
                else
                {
                    Fail({'{', KEYWORD_IF, KEYWORD_FORK, KEYWORD_SWITCH});
                }
            }
            return node;
        }
        if (m_token == KEYWORD_FORK)
        {
            Advance();
            gmCodeTreeNode* identifier = nullptr;
            if (m_token == IDENTIFIER)
            {
                identifier = Identifier();
            }
            else if (m_token != '{')
            {
                Fail({IDENTIFIER, '{'});
            }
            gmCodeTreeNode* body = CompoundStatement();
            // The children are not in source order: the body is child 0 and the optional name
            // child 1. Without a name the node takes the line of the body, which is the line of
            // its closing brace.
            gmCodeTreeNode* node =
                gmCodeTreeNode::Create(CTNT_STATEMENT, CTNST_FORK,
                                       identifier ? identifier->m_lineNumber : body->m_lineNumber);
            node->SetChild(0, body);
            node->SetChild(1, identifier);
            return node;
        }
        Advance(); // switch
        gmCodeTreeNode* selector = ParenthesisedCondition();
        Expect('{');
        ListBuilder cases;
        // The body runs once before the test, so a switch needs at least one case or default; an
        // empty pair of braces fails inside CaseStatement. The entries become a sibling list in
        // source order, with default allowed at any place.
        do
        {
            cases.Append(CaseStatement());
        } while (m_token == KEYWORD_CASE || m_token == KEYWORD_DEFAULT);
        if (m_token != '}')
        {
            Fail({'}', KEYWORD_CASE, KEYWORD_DEFAULT});
        }
        Advance();
        gmCodeTreeNode* node =
            gmCodeTreeNode::Create(CTNT_STATEMENT, CTNST_SWITCH, selector->m_lineNumber);
        node->SetChild(0, selector);
        node->SetChild(1, cases.m_head);
        return node;
    }

    // A default entry must have a block, kept as child 0. A case keeps its label as child 0 and
    // its block, if it has one, as child 1.
    gmCodeTreeNode* CaseStatement()
    {
        if (m_token == KEYWORD_DEFAULT)
        {
            Advance();
            Expect(':');
            gmCodeTreeNode* body = CompoundStatement();
            gmCodeTreeNode* node =
                gmCodeTreeNode::Create(CTNT_STATEMENT, CTNST_DEFAULT, body->m_lineNumber);
            node->SetChild(0, body);
            return node;
        }
        if (m_token != KEYWORD_CASE)
        {
            Fail({KEYWORD_CASE, KEYWORD_DEFAULT});
        }
        Advance();
        gmCodeTreeNode* expression = PostfixCaseExpression();
        Expect(':');
        gmCodeTreeNode* node =
            gmCodeTreeNode::Create(CTNT_STATEMENT, CTNST_CASE, expression->m_lineNumber);
        node->SetChild(0, expression);
        // The block is optional, so case 1: case 2: { } gives two sibling nodes, the first with a
        // null child 1. Code that reads a case has to allow for that.
        if (m_token == '{')
        {
            node->SetChild(1, CompoundStatement());
        }
        return node;
    }

    // A cut-down form of Postfix for case labels. Postfix takes ':' as the start of a method call,
    // so in case x: { it would ask for a name after the colon; here the colon is left for
    // CaseStatement. Calls and operators are not part of a label either, though an index inside
    // brackets may be a full expression.
    gmCodeTreeNode* PostfixCaseExpression()
    {
        gmCodeTreeNode* node = nullptr;
        if (m_token == IDENTIFIER)
        {
            node = Identifier();
        }
        else if (m_token == '.')
        {
            Advance();
            node = Identifier();
            node->m_flags |= CTN_MEMBER;
        }
        else if (m_token == KEYWORD_THIS)
        {
            Advance();
            // The word this has been consumed already, so its line is in m_lastLine and EndNode is
            // the right maker. The CTNET_THIS node has no children and no text.
            node = EndNode(CTNT_EXPRESSION, CTNET_THIS);
        }
        else
        {
            node = Constant();
        }
        for (;;)
        {
            if (m_token == '[')
            {
                Advance();
                gmCodeTreeNode* index = ConstantExpression();
                Expect(']');
                node = Operation(CTNOT_ARRAY_INDEX, node, index, m_lastLine);
            }
            else if (m_token == '.')
            {
                Advance();
                gmCodeTreeNode* member = Identifier();
                node = Operation(CTNOT_DOT, node, member, m_lastLine);
            }
            else
            {
                return node;
            }
        }
    }

    // Each loop kind has its own child layout. While and dowhile share one: condition in child 0,
    // body in child 1, with just the subtype telling them apart, because the condition comes first
    // in the source for both.
    gmCodeTreeNode* IterationStatement()
    {
        int kind = m_token;
        Advance();
        if (kind == KEYWORD_WHILE || kind == KEYWORD_DOWHILE)
        {
            gmCodeTreeNode* condition = ParenthesisedCondition();
            gmCodeTreeNode* body = CompoundStatement();
            gmCodeTreeNode* node = gmCodeTreeNode::Create(
                CTNT_STATEMENT, kind == KEYWORD_WHILE ? CTNST_WHILE : CTNST_DOWHILE,
                condition->m_lineNumber);
            node->SetChild(0, condition);
            node->SetChild(1, body);
            return node;
        }
        if (kind == KEYWORD_FOR)
        {
            Expect('(');
            // This call consumes the first ';' and returns null if that part is empty. The three
            // header parts can each be missing, and then their children stay null.
            gmCodeTreeNode* initial = ExpressionStatement();
            gmCodeTreeNode* condition = nullptr;
            if (m_token == ';')
            {
                Advance();
            }
            else
            {
                condition = ConstantExpression();
                Expect(';');
            }
            gmCodeTreeNode* step = nullptr;
            if (m_token != ')')
            {
                // The step goes through AssignmentExpression because it may assign. A step without
                // assignment gets CTN_POP there, whereas the condition above is parsed without
                // that flag.
                step = AssignmentExpression();
            }
            Expect(')');
            gmCodeTreeNode* body = CompoundStatement();
            // Without a first part there is no node to take a line from, so m_lastLine is used.
            // The body has been parsed by then, which makes it the line of the closing brace.
            gmCodeTreeNode* node = gmCodeTreeNode::Create(
                CTNT_STATEMENT, CTNST_FOR, initial ? initial->m_lineNumber : m_lastLine);
            node->SetChild(0, initial);
            node->SetChild(1, condition);
            node->SetChild(2, step);
            node->SetChild(3, body);
            return node;
        }
        Expect('(');
        // A single name is the value. For foreach (k and v in t) the first name is taken as the
        // value until the word and shows that it was the key, and then v replaces it.
        gmCodeTreeNode* first = Identifier();
        gmCodeTreeNode* key = nullptr;
        gmCodeTreeNode* value = first;
        if (m_token == KEYWORD_AND)
        {
            Advance();
            key = first;
            value = Identifier();
        }
        else if (m_token != KEYWORD_IN)
        {
            Fail({KEYWORD_AND, KEYWORD_IN});
        }
        Expect(KEYWORD_IN);
        gmCodeTreeNode* container = ConstantExpression();
        Expect(')');
        gmCodeTreeNode* body = CompoundStatement();
        gmCodeTreeNode* node =
            gmCodeTreeNode::Create(CTNT_STATEMENT, CTNST_FOREACH, container->m_lineNumber);
        // The order is container, value, key, body. The key is child 2 and stays null in the form
        // with one name.
        node->SetChild(0, container);
        node->SetChild(1, value);
        node->SetChild(2, key);
        node->SetChild(3, body);
        return node;
    }

    gmCodeTreeNode* JumpStatement()
    {
        int kind = m_token;
        Advance();
        if (kind == KEYWORD_CONTINUE || kind == KEYWORD_BREAK)
        {
            Expect(';');
            return EndNode(CTNT_STATEMENT, kind == KEYWORD_BREAK ? CTNST_BREAK : CTNST_CONTINUE);
        }
        gmCodeTreeNode* value = nullptr;
        if (m_token != ';')
        {
            if (m_token == 0)
            {
                Fail({});
            }
            // The value is optional: return; leaves child 0 null. A value cannot itself be an
            // assignment, because ConstantExpression stops before '='.
            value = ConstantExpression();
        }
        Expect(';');
        gmCodeTreeNode* node = EndNode(CTNT_STATEMENT, CTNST_RETURN);
        node->SetChild(0, value);
        return node;
    }

    // Builds an operator node with up to two operands; unary operators pass null as the right one.
    // Without a_line the node takes the line of the current token, which is the one after the last
    // operand, since arguments are parsed before this body runs.
    gmCodeTreeNode* Operation(int a_operator, gmCodeTreeNode* a_left, gmCodeTreeNode* a_right,
                              int a_line = -1)
    {
        gmCodeTreeNode* node = gmCodeTreeNode::Create(
            CTNT_EXPRESSION, CTNET_OPERATION, a_line < 0 ? m_tokenLine : a_line, a_operator);
        node->SetChild(0, a_left);
        node->SetChild(1, a_right);
        return node;
    }

    // Maps a token such as += to the operator inside it. CTNOT_INVALID tells AssignmentExpression
    // that the token is not a compound assignment.
    static int CompoundAssignOperator(int a_token)
    {
        switch (a_token)
        {
        case SYMBOL_ASGN_BSR:
            return CTNOT_SHIFT_RIGHT;
        case SYMBOL_ASGN_BSL:
            return CTNOT_SHIFT_LEFT;
        case SYMBOL_ASGN_ADD:
            return CTNOT_ADD;
        case SYMBOL_ASGN_MINUS:
            return CTNOT_MINUS;
        case SYMBOL_ASGN_TIMES:
            return CTNOT_TIMES;
        case SYMBOL_ASGN_DIVIDE:
            return CTNOT_DIVIDE;
        case SYMBOL_ASGN_REM:
            return CTNOT_REM;
        case SYMBOL_ASGN_BAND:
            return CTNOT_BIT_AND;
        case SYMBOL_ASGN_BOR:
            return CTNOT_BIT_OR;
        case SYMBOL_ASGN_BXOR:
            return CTNOT_BIT_XOR;
        default:
            return CTNOT_INVALID;
        }
    }

    // Parses one expression and then at most one assignment. Both sides use LogicalOr, so a = b =
    // 3 is not accepted: after b the caller wants its ';' and finds '='.
    gmCodeTreeNode* AssignmentExpression()
    {
        gmCodeTreeNode* left = LogicalOr();
        // Postfix records the last node it returned, and LogicalOr passes that same pointer up
        // when no operator was applied. For a.b the pointers match and '=' may follow. For a + b
        // the left node is the new operation while the last postfix is b, so '=' is left unread
        // and the caller reports it. The test must come before the right side is parsed, since
        // that overwrites m_lastPostfix.
        bool isPostfix = left == m_lastPostfix;
        int compound = CompoundAssignOperator(m_token);
        if (isPostfix && m_token == '=')
        {
            Advance();
            return Operation(CTNOT_ASSIGN, left, LogicalOr());
        }
        if (isPostfix && compound != CTNOT_INVALID)
        {
            Advance();
            gmCodeTreeNode* right = LogicalOr();
            // a += 2 becomes an assignment to a of the operation a + 2. The target subtree is not
            // copied but shared by both nodes, and its parent is the assignment because that is
            // linked last.
            gmCodeTreeNode* operation = Operation(compound, left, right);
            gmCodeTreeNode* assign = Operation(CTNOT_ASSIGN, left, operation);
            return assign;
        }
        // The value of a bare expression is not stored anywhere, which this flag records. The
        // assignment paths above return before it, so their nodes do not carry it.
        left->m_flags |= CTN_POP;
        return left;
    }

    gmCodeTreeNode* ConstantExpression() { return LogicalOr(); }

    // One precedence level: up to four tokens and, at the same index, their operators. Unused
    // slots are zero and end the search, so the end of input, token 0, cannot match one. m_fold
    // says whether results at this level are offered for folding.
    struct BinaryLevel
    {
        int m_tokens[4];
        int m_operators[4];
        bool m_fold;
    };

    // Precedence climbing, with level 0 binding loosest. For 1 + 2 * 3 the additive level, 8,
    // reads 1 and sees '+', then calls level 9, which reads 2 * 3 and folds it to 6; back at level
    // 8 the sum folds to 7. A new operator must be put in the row that matches its strength, as
    // the row order is the precedence.
    gmCodeTreeNode* Binary(int a_level)
    {
        static const BinaryLevel s_levels[] = {
            {{KEYWORD_OR}, {CTNOT_OR}, false},
            {{KEYWORD_AND}, {CTNOT_AND}, false},
            {{'|'}, {CTNOT_BIT_OR}, true},
            {{'^'}, {CTNOT_BIT_XOR}, true},
            {{'&'}, {CTNOT_BIT_AND}, true},
            {{SYMBOL_EQ, SYMBOL_NEQ}, {CTNOT_EQ, CTNOT_NEQ}, false},
            {{'<', '>', SYMBOL_LTE, SYMBOL_GTE}, {CTNOT_LT, CTNOT_GT, CTNOT_LTE, CTNOT_GTE}, false},
            {{SYMBOL_LEFT_SHIFT, SYMBOL_RIGHT_SHIFT}, {CTNOT_SHIFT_LEFT, CTNOT_SHIFT_RIGHT}, true},
            {{'+', '-'}, {CTNOT_ADD, CTNOT_MINUS}, true},
            {{'*', '/', '%'}, {CTNOT_TIMES, CTNOT_DIVIDE, CTNOT_REM}, true},
        };
        const int levels = (int)(sizeof(s_levels) / sizeof(s_levels[0]));
        if (a_level >= levels)
        {
            return Unary();
        }
        // The ten levels each hold one unit while their operands are parsed. Together with Unary
        // and Primary, every pair of parentheses around an expression uses 12 units of
        // PARSER_STACK_MAX.
        Depth depth(*this);
        const BinaryLevel& level = s_levels[a_level];
        gmCodeTreeNode* left = Binary(a_level + 1);
        for (;;)
        {
            int op = CTNOT_INVALID;
            for (int i = 0; i < 4 && level.m_tokens[i]; ++i)
            {
                if (m_token == level.m_tokens[i])
                {
                    op = level.m_operators[i];
                }
            }
            if (op == CTNOT_INVALID)
            {
                return left;
            }
            Advance();
            gmCodeTreeNode* right = Binary(a_level + 1);
            // The result becomes the left operand of the next round, so operators of one level
            // group from the left: 10 - 4 - 3 is 6 - 3, giving 3. Long chains grow the tree to the
            // left without using more recursion here.
            left = Operation(op, left, right);
            if (level.m_fold)
            {
                // Folding sees just the two direct operands. So 1 + 2 + a becomes 3 + a, while a +
                // 1 + 2 keeps both additions, because its first operation contains a.
                left->ConstantFold();
            }
        }
    }

    gmCodeTreeNode* LogicalOr() { return Binary(0); }

    gmCodeTreeNode* Unary()
    {
        Depth depth(*this);
        int op = CTNOT_INVALID;
        bool fold = true;
        switch (m_token)
        {
        case SYMBOL_INC:
            op = CTNOT_PRE_INC;
            // An increment or decrement changes its operand, so its node must stay an operation
            // and is not offered for folding.
            fold = false;
            break;
        case SYMBOL_DEC:
            op = CTNOT_PRE_DEC;
            fold = false;
            break;
        case '+':
            op = CTNOT_UNARY_PLUS;
            break;
        case '-':
            op = CTNOT_UNARY_MINUS;
            break;
        case '~':
            op = CTNOT_UNARY_COMPLEMENT;
            break;
        case '!':
            op = CTNOT_UNARY_NOT;
            break;
        default:
            return Postfix();
        }
        Advance();
        // The recursion lets prefix operators stack, with the innermost applied first: for - -5
        // the inner node folds to -5 and the outer one to 5. Postfix parts bind tighter, so -a.b
        // negates the member.
        gmCodeTreeNode* operand = Unary();
        gmCodeTreeNode* node = Operation(op, operand, nullptr);
        if (fold)
        {
            node->ConstantFold();
        }
        return node;
    }

    // Expects the opening bracket to be consumed and takes the closing one itself. Arguments come
    // back as a sibling list, or null if there are none. After a comma another expression is
    // required, so f(a,) is an error.
    gmCodeTreeNode* ArgumentList(int a_close)
    {
        ListBuilder list;
        if (m_token == a_close)
        {
            Advance();
            return nullptr;
        }
        for (;;)
        {
            list.Append(ConstantExpression());
            if (m_token == ',')
            {
                Advance();
                continue;
            }
            if (m_token != a_close)
            {
                Fail({',', a_close});
            }
            Advance();
            return list.m_head;
        }
    }

    // Wraps the primary once for each suffix, from left to right: a.b[1] is an index operation
    // whose left child is the member access.
    gmCodeTreeNode* Postfix()
    {
        gmCodeTreeNode* node = Primary();
        for (;;)
        {
            if (m_token == '[')
            {
                Advance();
                gmCodeTreeNode* index = ConstantExpression();
                Expect(']');
                node = Operation(CTNOT_ARRAY_INDEX, node, index, m_lastLine);
            }
            else if (m_token == '(')
            {
                Advance();
                gmCodeTreeNode* arguments = ArgumentList(')');
                gmCodeTreeNode* call = EndNode(CTNT_EXPRESSION, CTNET_CALL);
                call->SetChild(0, node);
                call->SetChild(1, arguments);
                node = call;
            }
            else if (m_token == ':')
            {
                // A method call obj:name(x) puts the name in child 0 and the arguments in child 1,
                // like an ordinary call, and the object in child 2. A null child 2 therefore marks
                // a plain call.
                Advance();
                gmCodeTreeNode* callee = Identifier();
                Expect('(');
                gmCodeTreeNode* arguments = ArgumentList(')');
                gmCodeTreeNode* call = EndNode(CTNT_EXPRESSION, CTNET_CALL);
                call->SetChild(0, callee);
                call->SetChild(1, arguments);
                call->SetChild(2, node);
                node = call;
            }
            else if (m_token == '.')
            {
                Advance();
                gmCodeTreeNode* member = Identifier();
                node = Operation(CTNOT_DOT, node, member, m_lastLine);
            }
            else
            {
                // Set just before returning, because expressions parsed inside brackets or
                // arguments have set it too. For a[i] it first holds i and ends as the index node,
                // which is what AssignmentExpression compares with.
                m_lastPostfix = node;
                return node;
            }
        }
    }

    // Reached for any token that starts no other kind of operand, so a misplaced token in an
    // expression ends in the plain parse error here. Characters, true and false all become int
    // constants and cannot be told from numbers afterwards.
    gmCodeTreeNode* Constant()
    {
        gmCodeTreeNode* node = nullptr;
        switch (m_token)
        {
        case CONSTANT_HEX:
        case CONSTANT_BINARY:
        case CONSTANT_INT:
        case KEYWORD_TRUE:
        case KEYWORD_FALSE:
        case CONSTANT_CHAR:
        {
            node = Node(CTNT_EXPRESSION, CTNET_CONSTANT, CTNCT_INT);
            int value = 0;
            switch (m_token)
            {
            case CONSTANT_HEX:
                value = gmScanHexValue(m_text.c_str());
                break;
            case CONSTANT_BINARY:
                value = gmScanBinaryValue(m_text.c_str());
                break;
            case CONSTANT_INT:
                value = gmScanIntValue(m_text.c_str());
                break;
            case KEYWORD_TRUE:
                value = 1;
                break;
            case CONSTANT_CHAR:
                value = gmScanCharValue(m_text.c_str(), m_tree.GetLog(), gmlineno);
                break;
            // Reached for the word false, which keeps the value 0 set above.
            default:
                break;
            }
            node->m_data.m_iValue = value;
            Advance();
            return node;
        }
        case CONSTANT_FLOAT:
            node = Node(CTNT_EXPRESSION, CTNET_CONSTANT, CTNCT_FLOAT);
            node->m_data.m_fValue = gmScanFloatValue(m_text.c_str());
            Advance();
            return node;
        case KEYWORD_NULL:
            node = Node(CTNT_EXPRESSION, CTNET_CONSTANT, CTNCT_NULL);
            Advance();
            return node;
        case CONSTANT_STRING:
        {
            node = Node(CTNT_EXPRESSION, CTNET_CONSTANT, CTNCT_STRING);
            std::string text;
            while (m_token == CONSTANT_STRING)
            {
                // Neighbouring string tokens join into one constant, so "ab" "cd" gives abcd. Each
                // round stores a fresh copy of the whole text so far; the last one counts and the
                // earlier ones stay allocated until Unlock.
                text += gmScanStringValue(m_text.c_str());
                node->m_data.m_string = m_tree.CopyText(text.c_str(), text.size());
                Advance();
            }
            return node;
        }
        default:
            Fail({});
        }
    }

    // Reads one table entry: [3] = x with a literal int index, name = x, or a plain expression. No
    // expression starts with '[', so the first form needs no lookahead.
    gmCodeTreeNode* Field()
    {
        if (m_token == '[')
        {
            Advance();
            if (m_token != CONSTANT_INT)
            {
                Fail({CONSTANT_INT});
            }
            gmCodeTreeNode* index = Node(CTNT_EXPRESSION, CTNET_CONSTANT, CTNCT_INT);
            index->m_data.m_iValue = gmScanIntValue(m_text.c_str());
            Advance();
            Expect(']');
            Expect('=');
            return Operation(CTNOT_ASSIGN_INDEX, index, ConstantExpression());
        }
        // A name can also start an expression, as in { a + 1 }, so the token after it decides.
        // Identifier's own Advance then takes the saved '=' as the current token, and the next
        // Advance steps past it.
        if (m_token == IDENTIFIER && PeekNext() == '=')
        {
            gmCodeTreeNode* name = Identifier();
            Advance(); // '='
            return Operation(CTNOT_ASSIGN_FIELD, name, ConstantExpression());
        }
        return ConstantExpression();
    }

    // Like ArgumentList, but with fields as entries and an optional comma before the closing
    // bracket. Primary allows that comma for braces, so {1, 2,} has two entries, and refuses it
    // for table(1, 2,).
    gmCodeTreeNode* FieldList(int a_close, bool a_trailingComma)
    {
        ListBuilder list;
        if (m_token == a_close)
        {
            Advance();
            return nullptr;
        }
        for (;;)
        {
            list.Append(Field());
            if (m_token == ',')
            {
                Advance();
                if (a_trailingComma && m_token == a_close)
                {
                    Advance();
                    return list.m_head;
                }
                continue;
            }
            if (m_token != a_close)
            {
                Fail({',', a_close});
            }
            Advance();
            return list.m_head;
        }
    }

    gmCodeTreeNode* Primary()
    {
        Depth depth(*this);
        switch (m_token)
        {
        case IDENTIFIER:
            return Identifier();
        case '.':
        {
            Advance();
            gmCodeTreeNode* node = Identifier();
            // A leading dot leaves an ordinary identifier node; this flag is the one thing that
            // separates .name from name.
            node->m_flags |= CTN_MEMBER;
            return node;
        }
        case KEYWORD_THIS:
            Advance();
            return EndNode(CTNT_EXPRESSION, CTNET_THIS);
        case KEYWORD_TABLE:
        {
            Advance();
            Expect('(');
            gmCodeTreeNode* fields = FieldList(')', false);
            gmCodeTreeNode* node = EndNode(CTNT_EXPRESSION, CTNET_TABLE);
            node->SetChild(0, fields);
            return node;
        }
        case '{':
        {
            Advance();
            gmCodeTreeNode* fields = FieldList('}', true);
            gmCodeTreeNode* node = EndNode(CTNT_EXPRESSION, CTNET_TABLE);
            node->SetChild(0, fields);
            return node;
        }
        case KEYWORD_FUNCTION:
        {
            Advance();
            Expect('(');
            ListBuilder parameters;
            if (m_token != ')')
            {
                for (;;)
                {
                    gmCodeTreeNode* name = Identifier();
                    gmCodeTreeNode* value = nullptr;
                    if (m_token == '=')
                    {
                        Advance();
                        value = ConstantExpression();
                    }
                    // Child 0 is the parameter name and child 1 its default value, null if none
                    // was given. The parameters form a sibling list under child 0 of the function.
                    gmCodeTreeNode* parameter = Node(CTNT_DECLARATION, CTNDT_PARAMETER);
                    parameter->SetChild(0, name);
                    parameter->SetChild(1, value);
                    parameters.Append(parameter);
                    if (m_token != ',')
                    {
                        break;
                    }
                    Advance();
                }
                if (m_token != ')')
                {
                    Fail({')', ','});
                }
            }
            Advance();
            gmCodeTreeNode* body = CompoundStatement();
            // A function is an expression, so an assignment of one still needs its ';' after the
            // closing brace. The node carries the line of that brace.
            gmCodeTreeNode* node = EndNode(CTNT_EXPRESSION, CTNET_FUNCTION);
            node->SetChild(0, parameters.m_head);
            node->SetChild(1, body);
            return node;
        }
        case '(':
        {
            Advance();
            gmCodeTreeNode* node = ConstantExpression();
            Expect(')');
            // No node records the parentheses; the grouping survives in the shape of the tree. The
            // inner node also becomes a postfix result, since Postfix returns it as its own.
            return node;
        }
        default:
            return Constant();
        }
    }

    gmCodeTree& m_tree;
    int m_token = 0;
    std::string m_text;
    // Holds at most one token, because PeekNext scans just when it is empty.
    std::vector<Token> m_ahead;
    // Compared by address and not followed. Nodes are not released during a parse, so an address
    // cannot come back for another node.
    gmCodeTreeNode* m_lastPostfix = nullptr;
    int m_depth = 0;
    int m_tokenLine = 1; // line of the current token
    int m_lastLine = 1;  // line of the token consumed before it
};

// Accepts null and answers false, so ConstantFold can pass the missing right operand of a unary
// node. String and null constants do not count as numbers.
bool IsNumber(const gmCodeTreeNode* a_node)
{
    return a_node && a_node->m_type == CTNT_EXPRESSION && a_node->m_subType == CTNET_CONSTANT &&
           (a_node->m_subTypeType == CTNCT_INT || a_node->m_subTypeType == CTNCT_FLOAT);
}

// Adds, subtracts, multiplies and shifts in unsigned arithmetic, where overflow wraps instead of
// being undefined: 2147483647 + 1 gives -2147483648. a_ok is cleared for an operator not handled
// here and otherwise left alone, so the caller must set it to true first.
int FoldInt(int a_op, int a_a, int a_b, bool& a_ok)
{
    gmuint32 ua = (gmuint32)a_a;
    gmuint32 ub = (gmuint32)a_b;
    switch (a_op)
    {
    case CTNOT_TIMES:
        return (int)(ua * ub);
    case CTNOT_DIVIDE:
        // Dividing by zero would be undefined in C++, so it gets a fixed result: 0 for the
        // quotient, and for the remainder the left operand, so that 7 % 0 gives 7.
        if (a_b == 0)
        {
            return 0;
        }
        // The smallest int divided by -1 does not fit in an int and can trap on some processors.
        // Negating in unsigned arithmetic gives the same result for all other values and wraps
        // -2147483648 to itself.
        if (a_b == -1)
        {
            return (int)(0u - ua);
        }
        return a_a / a_b;
    case CTNOT_REM:
        if (a_b == 0)
        {
            return a_a;
        }
        if (a_b == -1)
        {
            return 0;
        }
        return a_a % a_b;
    case CTNOT_ADD:
        return (int)(ua + ub);
    case CTNOT_MINUS:
        return (int)(ua - ub);
    case CTNOT_BIT_OR:
        return a_a | a_b;
    case CTNOT_BIT_XOR:
        return a_a ^ a_b;
    case CTNOT_BIT_AND:
        return a_a & a_b;
    case CTNOT_SHIFT_LEFT:
        // Just the low five bits of the count are used, since shifting a 32-bit value by 32 or
        // more is undefined. A count of 33 acts as 1, so 1 << 33 gives 2.
        return (int)(ua << (ub & 31));
    case CTNOT_SHIFT_RIGHT:
    {
        gmuint32 count = ub & 31;
        gmuint32 bits = ua >> count;
        if (a_a < 0 && count > 0)
        {
            // Fills the vacated high bits with ones to keep the sign. For -8 >> 1 the unsigned
            // shift gives 0x7ffffffc, the mask adds 0x80000000, and the result 0xfffffffc is -4.
            bits |= ~(0xffffffffu >> count);
        }
        return (int)bits;
    }
    default:
        a_ok = false;
        return 0;
    }
}
} // namespace

gmCodeTreeNode* gmCodeTreeNode::Create(gmCodeTreeNodeType a_type, int a_subType, int a_lineNumber,
                                       int a_subTypeType)
{
    // The memory belongs to the gmCodeTree, so nodes are not deleted one by one; Unlock releases
    // them together.
    void* memory = gmCodeTree::Get().Alloc((int)sizeof(gmCodeTreeNode), 16);
    gmCodeTreeNode* node = static_cast<gmCodeTreeNode*>(memory);
    // No constructor runs, so this is what makes children, sibling, parent, flags and data start
    // out as null or zero. Callers rely on it for the child slots they do not set.
    memset(static_cast<void*>(node), 0, sizeof(gmCodeTreeNode));
    node->m_type = a_type;
    node->m_subType = a_subType;
    node->m_lineNumber = a_lineNumber;
    node->m_subTypeType = a_subTypeType;
    return node;
}

// Links both directions, but for a list just the head gets this node as parent. A node given to
// two owners keeps the later one. The index is not checked; PrintNode walks four slots, so 0 to 3
// are in use.
void gmCodeTreeNode::SetChild(int a_index, gmCodeTreeNode* a_node)
{
    m_children[a_index] = a_node;
    if (a_node)
    {
        a_node->m_parent = this;
    }
}

// Rewrites an operation on number constants into a single constant, in place, so pointers to this
// node stay valid and its line and links are kept. It returns false without changing the node when
// it cannot fold. Operands must have been folded before, as it does not descend.
bool gmCodeTreeNode::ConstantFold()
{
    if (m_type != CTNT_EXPRESSION || m_subType != CTNET_OPERATION)
    {
        return false;
    }
    const int op = m_subTypeType;
    gmCodeTreeNode* a = m_children[0];
    gmCodeTreeNode* b = m_children[1];
    const bool intOnly = op == CTNOT_BIT_OR || op == CTNOT_BIT_XOR || op == CTNOT_BIT_AND ||
                         op == CTNOT_SHIFT_LEFT || op == CTNOT_SHIFT_RIGHT ||
                         op == CTNOT_UNARY_COMPLEMENT || op == CTNOT_UNARY_NOT;
    const bool unary = op == CTNOT_UNARY_PLUS || op == CTNOT_UNARY_MINUS ||
                       op == CTNOT_UNARY_COMPLEMENT || op == CTNOT_UNARY_NOT;
    if (!IsNumber(a) || (!unary && !IsNumber(b)))
    {
        return false;
    }
    // Bit operations, shifts and logical not fold for ints alone; 6 & 2.0 or !1.5 stays an
    // operation in the tree.
    if (intOnly && (a->m_subTypeType != CTNCT_INT || (!unary && b->m_subTypeType != CTNCT_INT)))
    {
        return false;
    }
    gmCodeTreeNodeData result;
    result.m_iValue = 0;
    int resultType = CTNCT_INT;
    if (unary)
    {
        resultType = a->m_subTypeType;
        result = a->m_data;
        if (op == CTNOT_UNARY_MINUS)
        {
            if (resultType == CTNCT_FLOAT)
            {
                result.m_fValue = -a->m_data.m_fValue;
            }
            else
            {
                result.m_iValue = (int)(0u - (gmuint32)a->m_data.m_iValue);
            }
        }
        else if (op == CTNOT_UNARY_COMPLEMENT)
        {
            result.m_iValue = ~a->m_data.m_iValue;
        }
        else if (op == CTNOT_UNARY_NOT)
        {
            result.m_iValue = a->m_data.m_iValue == 0 ? 1 : 0;
        }
    }
    else if (a->m_subTypeType == CTNCT_INT && b->m_subTypeType == CTNCT_INT)
    {
        bool ok = true;
        result.m_iValue = FoldInt(op, a->m_data.m_iValue, b->m_data.m_iValue, ok);
        if (!ok)
        {
            return false;
        }
    }
    else
    {
        // One operand is a float here, so the other is converted and the result is a float: 1 +
        // 0.5 folds to 1.5, and 3 / 2.0 to 1.5, while 3 / 2 took the int path above and gave 1.
        float x = a->m_subTypeType == CTNCT_FLOAT ? a->m_data.m_fValue : (float)a->m_data.m_iValue;
        float y = b->m_subTypeType == CTNCT_FLOAT ? b->m_data.m_fValue : (float)b->m_data.m_iValue;
        resultType = CTNCT_FLOAT;
        switch (op)
        {
        case CTNOT_TIMES:
            result.m_fValue = x * y;
            break;
        case CTNOT_DIVIDE:
            // Division by zero folds to 0 here too, as in FoldInt, instead of producing an
            // infinity.
            result.m_fValue = (y == 0.0f) ? 0.0f : x / y;
            break;
        case CTNOT_REM:
            result.m_fValue = fmodf(x, y);
            break;
        case CTNOT_ADD:
            result.m_fValue = x + y;
            break;
        case CTNOT_MINUS:
            result.m_fValue = x - y;
            break;
        default:
            return false;
        }
    }
    // The operand nodes are just detached; their memory stays with the tree until Unlock. Without
    // this, walks over the children would still meet the old operands below a constant.
    m_children[0] = nullptr;
    m_children[1] = nullptr;
    m_subType = CTNET_CONSTANT;
    m_subTypeType = resultType;
    m_data = result;
    return true;
}

// One shared tree for the whole process, created on first use. Node creation and gmerror reach it
// from here, so two scripts cannot be parsed side by side.
gmCodeTree& gmCodeTree::Get()
{
    static gmCodeTree s_tree;
    return s_tree;
}

gmCodeTree::gmCodeTree() : m_locked(false), m_errors(0), m_log(nullptr), m_mem(1, 4096) {}

// Tries the pool first and falls back to a separate heap block when the pool returns null. Either
// way the memory lasts until Unlock, and callers must not free it.
void* gmCodeTree::Alloc(int a_size, int a_align)
{
    void* memory = m_mem.AllocBytes((unsigned int)a_size, (unsigned int)a_align);
    if (memory == nullptr)
    {
        m_bigTexts.emplace_back(new char[(size_t)a_size + 16]);
        uintptr_t address = (uintptr_t)m_bigTexts.back().get();
        // Rounds up to a multiple of 16, so 0x1008 becomes 0x1010. At most 15 bytes are skipped,
        // which the 16 extra bytes cover. This path ignores a_align, so it serves alignments up to
        // 16.
        address = (address + 15) & ~(uintptr_t)15;
        memory = reinterpret_cast<void*>(address);
    }
    return memory;
}

// Needs a_length readable bytes but no terminator in the source, and adds one to the copy. The
// tree therefore does not depend on the scanner's buffer or the parser's strings.
char* gmCodeTree::CopyText(const char* a_text, size_t a_length)
{
    char* copy = static_cast<char*>(Alloc((int)a_length + 1, 1));
    memcpy(copy, a_text, a_length);
    copy[a_length] = '\0';
    return copy;
}

// Returns 0 on success, 1 for a syntax error and 2 for nesting that is too deep. It also returns 1
// at once if the tree is already locked, leaving the existing tree as it is.
int gmCodeTree::Lock(const char* a_script, gmLog* a_log)
{
    if (m_locked)
    {
        return 1;
    }
    m_errors = 0;
    // Stays set even if parsing fails, so Unlock is needed after an error as well before the next
    // script can be locked.
    m_locked = true;
    // Must be set before parsing begins, because gmerror finds the log through this object. The
    // line number is reset for a similar reason: it is a scanner global that still holds the end
    // of the previous script.
    m_log = a_log;
    g_codeTree = nullptr;
    gmlineno = 1;
    gmScanBuffer* buffer = gm_scan_string(a_script ? a_script : "");
    try
    {
        gmParser parser(*this);
        // The assignment happens just when Program returns normally, so after an error g_codeTree
        // keeps the null set above and no partial tree is visible.
        g_codeTree = parser.Program();
    }
    catch (const gmParseError& error)
    {
        m_errors = error.m_result;
    }
    // Placed after the catch block so that the buffer is released on success and on a parse error
    // alike.
    gm_delete_buffer(buffer);
    return m_errors;
}

// Ends the life of every node and text from the last Lock; whoever used the tree must be finished
// with it. The pool is reset and not freed, which is left to FreeMemory.
int gmCodeTree::Unlock()
{
    m_mem.Reset();
    m_bigTexts.clear();
    m_locked = false;
    m_errors = 0;
    g_codeTree = nullptr;
    m_log = nullptr;
    return 0;
}

void gmCodeTree::FreeMemory()
{
    // While the tree is locked its nodes live in this memory, so the call does nothing then. To
    // give the memory back, call Unlock first.
    if (!m_locked)
    {
        m_mem.ResetAndFreeMemory();
        m_bigTexts.clear();
    }
}

// Adds the scanner's current line, as in: error (12) parse error. Without a log, which includes
// any time the tree is unlocked, the message is dropped.
void gmerror(const char* a_message)
{
    if (gmLog* log = gmCodeTree::Get().GetLog())
    {
        log->LogEntry("error (%d) %s", gmlineno, a_message);
    }
}

// Checks the range before indexing, since the name table ends with CTNOT_ASSIGN_FIELD. Values
// outside it get a fixed text, so the result is not null and must not be freed.
const char* gmGetOperatorTypeName(int a_operator)
{
    if (a_operator < 0 || a_operator >= CTNOT_ASSIGN_INDEX)
    {
        return "UNKNOWN OPERATOR TYPE";
    }
    return s_operatorTypeNames[a_operator];
}

namespace
{
// Prints a node and its siblings at one indent and recurses for the children one step deeper. A
// null node prints nothing, so empty child slots need no test. Shared nodes appear under each
// owner, as with the name in local a = 1;.
void PrintNode(FILE* a_file, const gmCodeTreeNode* a_node, int a_depth)
{
    if (a_depth > 2000)
    {
        return; // left-deep chains may be deeper than the native stack allows
    }
    // Indexed by statement subtype, so the order must follow the CTNST enumeration; the range test
    // before its use keeps unknown values out.
    static const char* const s_statements[] = {
        "CTNST_INVALID", "CTNST_RETURN", "CTNST_BREAK",   "CTNST_CONTINUE", "CTNST_FOR",
        "CTNST_FOREACH", "CTNST_WHILE",  "CTNST_DOWHILE", "CTNST_IF",       "CTNST_COMPOUND",
        "CTNST_FORK",    "CTNST_SWITCH", "CTNST_CASE",    "CTNST_DEFAULT"};
    for (; a_node; a_node = a_node->m_sibling)
    {
        for (int i = 0; i < a_depth; ++i)
        {
            fputs("  ", a_file);
        }
        const int line = a_node->m_lineNumber;
        switch (a_node->m_type)
        {
        case CTNT_EXPRESSION:
            switch (a_node->m_subType)
            {
            case CTNET_OPERATION:
                if (a_node->m_subTypeType > CTNOT_ASSIGN_INDEX)
                {
                    fprintf(a_file, "UNKNOWN CTNET_OPERATION\r\n");
                }
                else
                {
                    fprintf(a_file, "CTNET_OPERATION:%04d : %s\r\n", line,
                            gmGetOperatorTypeName(a_node->m_subTypeType));
                }
                break;
            case CTNET_CONSTANT:
                switch (a_node->m_subTypeType)
                {
                case CTNCT_INT:
                    fprintf(a_file, "CTNCT_INT:%04d : %d\r\n", line, a_node->m_data.m_iValue);
                    break;
                case CTNCT_FLOAT:
                    fprintf(a_file, "CTNCT_FLOAT:%04d : %f\r\n", line,
                            (double)a_node->m_data.m_fValue);
                    break;
                case CTNCT_STRING:
                    fprintf(a_file, "CTNCT_STRING:%04d : %s\r\n", line, a_node->m_data.m_string);
                    break;
                case CTNCT_NULL:
                    fprintf(a_file, "CTNCT_NULL:%04d\r\n", line);
                    break;
                default:
                    fprintf(a_file, "UNKNOWN CTNET_CONSTANT\r\n");
                    break;
                }
                break;
            case CTNET_IDENTIFIER:
                fprintf(a_file, "CTNET_IDENTIFIER:%04d : %s\r\n", line, a_node->m_data.m_string);
                break;
            case CTNET_THIS:
                fprintf(a_file, "CTNET_THIS:%04d\r\n", line);
                break;
            case CTNET_CALL:
                fprintf(a_file, "CTNET_CALL:%04d\r\n", line);
                break;
            case CTNET_FUNCTION:
                fprintf(a_file, "CTNET_FUNCTION:%04d\r\n", line);
                break;
            case CTNET_TABLE:
                fprintf(a_file, "CTNET_TABLE:%04d\r\n", line);
                break;
            default:
                fprintf(a_file, "UNKNOWN EXPRESSION:\r\n");
                break;
            }
            break;
        case CTNT_STATEMENT:
            if (a_node->m_subType >= CTNST_INVALID && a_node->m_subType <= CTNST_DEFAULT)
            {
                fprintf(a_file, "%s:%04d\r\n", s_statements[a_node->m_subType], line);
            }
            else
            {
                fprintf(a_file, "UNKNOWN STATEMENT:\r\n");
            }
            break;
        case CTNT_DECLARATION:
            if (a_node->m_subType == CTNDT_VARIABLE)
            {
                fprintf(a_file, "CTNDT_VARIABLE:%04d, type %d\r\n", line, a_node->m_subTypeType);
            }
            else if (a_node->m_subType == CTNDT_PARAMETER)
            {
                fprintf(a_file, "CTNDT_PARAMETER:%04d\r\n", line);
            }
            else
            {
                fprintf(a_file, "UNKNOWN DECLARATION:\r\n");
            }
            break;
        default:
            fprintf(a_file, "UNKNOWN NODE TYPE\r\n");
            break;
        }
        for (int child = 0; child < 4; ++child)
        {
            PrintNode(a_file, a_node->m_children[child], a_depth + 1);
        }
    }
}
} // namespace

void gmCodeTree::Print(FILE* a_file) const
{
    // An unlocked tree has no nodes, so nothing is written then. After a failed Lock the root is
    // null and the output is empty as well.
    if (m_locked)
    {
        PrintNode(a_file, g_codeTree, 1);
    }
}
