// `vyr desk`: shows and changes the desktop of a machine from the command line.
//
//   vyr desk DIR                         the desktop as a tree to read (desk_tree.h)
//   vyr desk DIR --json                  every object with its class, title, id and setup, as JSON
//   vyr desk DIR create CLASS TITLE SETUP LOCATION [--replace | --update]
//   vyr desk DIR destroy ID              ID: an object id "<...>" or a handle (0x00010002)
//   vyr desk DIR register CLASS MODULE   registers a class from a module file (VYR path)
//   vyr desk DIR open ID                 opens an object as the desktop does (openplan.h): a
//                                        program object's EXENAME starts with its PARAMETERS in
//                                        its STARTUPDIR on the machine, a file in the viewer;
//                                        waits for it
#pragma once

namespace qz {

// Runs the subcommand; argv holds the arguments after "desk" (argv[0] is DIR). Output goes to
// standard output, errors to standard error. Answers the exit code: 0 done, 1 refused or
// failed, 2 bad usage (open: the program's own exit code).
int DeskCommand(int argc, char** argv);

}  // namespace qz
