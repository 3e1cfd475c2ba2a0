// A program that loads Qt Core and does next to nothing: the part of veskara-mcp's start that any
// program built on Qt Core pays before its own first line runs. mcp_bench times it beside
// veskara-mcp and plain_mcp.

#include <QString>

int main(int argc, char**) {
    return QString::number(argc).size() > 9 ? 1 : 0;
}
