% Run with a file size limit of 1024 bytes and SIGXFSZ ignored: a write
% past the limit is cut short by the system. The count is the bytes the file
% really received, and the warning carries the system's message.
name = [tempname() '.bin'];
cleanup = onCleanup(@() delete(name));
lastwarn('');
n = bytesink(name, uint8(mod(0:2999, 256)));
assert(isequal(n, 1024), 'count %d', n);
assert(strcmp(lastwarn(), 'File too large'), 'warning "%s"', lastwarn());
d = dir(name);
assert(d.bytes == 1024);
fid = fopen(name, 'rb');
got = fread(fid, Inf, 'uint8=>uint8')';
fclose(fid);
assert(isequal(got, uint8(mod(0:1023, 256))));
