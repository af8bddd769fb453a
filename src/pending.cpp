// Functions of the management library that wait for their own code; each
// answers the nearest failure its caller knows and nothing else.
