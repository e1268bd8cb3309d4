# The programs: the reader, the writer, and the reader with the built-in guide.
