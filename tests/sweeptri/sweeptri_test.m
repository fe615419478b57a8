% The sweeptri module inside Octave, the real host: the worked examples,
% argument checks in their order, warnings, and the result against Octave's
% own delaunay. Any failed assertion raises an error and fails the test.
1;

warning('off', 'Octave:possible-incorrect-triangulation');
message_of = @(err) regexprep(err.message, '^(error: )?(sweeptri: )?', '');
warnings_in = @(out) numel(strfind(out, ...
  'Degenerate case: collinear points. Possible incorrect triangulation.'));

% Worked example: three points, 106 x 3 trimmed to one row.
T = sweeptri([0 1 0.5], [0 0 1]);
assert(isequal(T, [3 2 1]));
assert(isa(T, 'double') && isreal(T));
% Shapes do not matter, only the element counts; only the real part is read.
assert(isequal(sweeptri([0 1 0.5], [0; 0; 1]), [3 2 1]));
assert(isequal(sweeptri([0 1 0.5] + 7i, [0 0 1]), [3 2 1]));
sweeptri([0 1 0.5], [0 0 1]);
assert(isequal(ans, [3 2 1]));

% Fewer than three points.
assert(isequal(size(sweeptri([], [])), [0 3]));
assert(isequal(size(sweeptri(1, 2)), [0 3]));
assert(isequal(size(sweeptri([1 2], [2 1])), [0 3]));

% Argument checks, in their order: {inputs, outputs requested, message}.
x3 = [0 1 0.5]; y3 = [0 0 1];
cases = {
  {{}, 1, 'Wrong number of input parameters.'}
  {{x3}, 2, 'Wrong number of input parameters.'}
  {{x3, y3, 'sorted', 1}, 1, 'Wrong number of input parameters.'}
  {{x3, y3}, 2, 'Too many output arguments.'}
  {{[1 2 3 4], [1 2 3 4 5]}, 1, 'X and Y must be the same size.'}
  {{x3, [y3 2], 'Sorted'}, 1, 'X and Y must be the same size.'}
  {{x3, y3, 'Sorted'}, 1, 'Third input parameter must be the string ''sorted'''}
  {{x3, y3, 'sort'}, 1, 'Third input parameter must be the string ''sorted'''}
  {{x3, y3, 'sorted '}, 1, 'Third input parameter must be the string ''sorted'''}
  {{x3, y3, 1}, 1, 'Third input parameter must be the string ''sorted'''}
  {{[0 1 0.5 0], [0 0 1 0]}, 1, 'x-y data must be unique'}
  {{[0 NaN 1], y3}, 1, 'X and Y must be finite.'}
  {{x3, [0 Inf 1]}, 1, 'X and Y must be finite.'}
  {{single(x3), y3}, 1, 'X and Y must be double arrays.'}
  {{x3, int32([0 0 1])}, 1, 'X and Y must be double arrays.'}
  {{sparse(x3), y3}, 1, 'X and Y must be double arrays.'}
};
for k = 1:numel(cases)
  c = cases{k};
  try
    if c{2} == 2
      [a, b] = sweeptri(c{1}{:});
    else
      a = sweeptri(c{1}{:});
    end
    error('case %d: no error, expected "%s"', k, c{3});
  catch err
    assert(strcmp(message_of(err), c{3}), 'case %d: got "%s", expected "%s"', ...
           k, message_of(err), c{3});
  end
end
% "sorted" for points out of that order: ordered as without the promise,
% so duplicates anywhere are found.
try
  sweeptri([0 1 0.5 0], [0 0 1 0], 'sorted');
  error('no error for duplicates behind a broken promise');
catch err
  assert(strcmp(message_of(err), 'x-y data must be unique'));
end

% Collinear points and the 3 x 3 grid: the warning comes once per call.
out = evalc('L = sweeptri(0:9, 2 * (0:9));');
assert(isequal(size(L), [0 3]) && warnings_in(out) == 1);
[gx, gy] = meshgrid(0:2, 0:2);
out = evalc('G = sweeptri(gx(:), gy(:));');
assert(size(G, 1) == 8 && warnings_in(out) == 1);
out = evalc('G2 = sweeptri(gx(:), gy(:));');
assert(isequal(G2, G) && warnings_in(out) == 1);

% Random sets: exactly the triangles of Octave's delaunay, every row
% clockwise, the same rows for any input order and on every call.
rand('state', 42);
for n = [10 200 5000]
  x = rand(n, 1); y = rand(n, 1);
  T = sweeptri(x, y);
  D = delaunay(x, y);
  assert(isequal(sortrows(sort(T, 2)), sortrows(sort(D, 2))), 'n = %d', n);
  cr = (x(T(:,2)) - x(T(:,1))) .* (y(T(:,3)) - y(T(:,1))) ...
     - (y(T(:,2)) - y(T(:,1))) .* (x(T(:,3)) - x(T(:,1)));
  assert(all(cr < 0));
  assert(isequal(sweeptri(x, y), T));
  p = randperm(n);
  ip(p) = 1:n;
  assert(isequal(sweeptri(x(p), y(p)), ip(T)));
  [~, order] = sortrows([y x]);
  io(order) = 1:n;
  assert(isequal(sweeptri(x(order), y(order), 'sorted'), io(T)));
  clear ip io;
end

% A broken "sorted" promise gives the rows of the call without it.
x = rand(3000, 1); y = rand(3000, 1);
assert(isequal(sweeptri(x, y, 'sorted'), sweeptri(x, y)));
xs = flipud(sort(x)); ys = flipud(sort(y));
assert(isequal(sweeptri(xs, ys, 'sorted'), sweeptri(xs, ys)));
