// tome-bind: turns an author's source into a manuscript and binds it into a
// copy of the reader; binds ready images; takes images back out.
#include "writer/bind/bind_command.h"

int main(int argc, char** argv) {
    return tome::writer::RunBindCommand(argc, argv);
}
