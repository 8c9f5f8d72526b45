# on_exit COMMAND: a test script's clean-up when it ends, run by the script's
# own shell only. A background command starts in a child that is a copy of
# the shell, EXIT trap and all, until it execs the command: a signal that
# ends the child in that moment (the tests signal programs the moment they
# start) ran the clean-up there (bash 5.2), which killed the script's other
# processes and removed its folder while the script went on.
on_exit() { trap 'if [ "$BASHPID" = "$$" ]; then '"$1"'; fi' EXIT; }
