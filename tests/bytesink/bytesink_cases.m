% bytesink loaded by Octave as its own module: the writes, the checks in
% their order and the system's messages. Any failed check raises an error,
% which makes the test fail.
1;

function check_error(expected, varargin)
  % The host shows the message after the module's name; the text after it
  % is the module's own.
  try
    bytesink(varargin{:});
  catch err
    got = regexprep(err.message, '^bytesink: ', '');
    assert(strcmp(got, expected), 'expected "%s", got "%s"', expected, got);
    return;
  end
  error('no error, expected "%s"', expected);
end

function check_error_nargout(expected, varargin)
  try
    [a, b] = bytesink(varargin{:});
  catch err
    got = regexprep(err.message, '^bytesink: ', '');
    assert(strcmp(got, expected), 'expected "%s", got "%s"', expected, got);
    return;
  end
  error('no error, expected "%s"', expected);
end

function bytes = file_bytes(name)
  fid = fopen(name, 'rb');
  bytes = fread(fid, Inf, 'uint8=>uint8')';
  fclose(fid);
end

dir_ = tempname();
mkdir(dir_);
confirm_recursive_rmdir(false);
cleanup = onCleanup(@() rmdir(dir_, 's'));
name = fullfile(dir_, 'out.bin');

% Appends across calls, and the count is the bytes written.
n1 = bytesink(name, uint8([10 20 30]));
n2 = bytesink(name, uint8([1 2 3 4 5]));
assert(isequal(n1, 3) && isequal(n2, 5) && isa(n1, 'double'));
assert(isequal(file_bytes(name), uint8([10 20 30 1 2 3 4 5])));
delete(name);

% Storage order: column by column.
bytesink(name, uint8([1 2; 3 4]));
assert(isequal(file_bytes(name), uint8([1 3 2 4])));
delete(name);

% An empty array creates the file empty, warns nothing and returns 0.
lastwarn('');
n = bytesink(name, uint8([]));
assert(isequal(n, 0));
assert(exist(name, 'file') == 2);
assert(isempty(file_bytes(name)));
assert(isempty(lastwarn()));
delete(name);

% No output requested: the count is still produced, as ans.
clear ans;
bytesink(name, uint8(1:7));
assert(isequal(ans, 7));
delete(name);

% The checks, in their order, with their messages; nothing is created.
check_error('Too few input arguments');
check_error('Too few input arguments', 1);
check_error('Too few input arguments', name);
check_error('Too many input arguments', name, uint8(1), 1);
check_error('Too many input arguments', 1, 2, 3);
check_error_nargout('Too many output arguments', name, uint8(1));
check_error_nargout('Too many output arguments', 1, 2);
check_error('FILENAME must be a string', 1, uint8(1));
check_error('FILENAME must be a string', uint8('abc'), uint8(1));
check_error('Class of data array must be uint8', name, 1);
check_error('Class of data array must be uint8', name, int8(1));
check_error('Class of data array must be uint8', name, 'text');
assert(exist(name, 'file') == 0);

% Names whose UTF-8 form is longer than two bytes per character: five
% euro signs, and a file in a directory with a non-ASCII name.
euro = char(repmat([226 130 172], 1, 5));
enye = char([65 195 177 111]);  % "Año"
mkdir(fullfile(dir_, enye));
for target = {fullfile(dir_, euro), fullfile(dir_, enye, [euro '.bin'])}
  assert(isequal(bytesink(target{1}, uint8([1 2])), 2));
  assert(isequal(bytesink(target{1}, uint8(3)), 1));
  assert(isequal(file_bytes(target{1}), uint8([1 2 3])));
end

% A name in a directory that does not exist: the system's message, and no
% result.
missing = fullfile(dir_, 'missing', 'x.bin');
check_error('No such file or directory', missing, uint8(1));
clear ans;
try
  bytesink(missing, uint8(1));
catch
end
assert(!exist('ans', 'var'));
