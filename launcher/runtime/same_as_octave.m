function same_as_octave(listFile)
  % Each line of listFile names a MAT-file and, after a tab, the file the
  % runtime saved from what it loaded of it. Both are read by Octave; every
  % variable must have the same class, shape and value in both, numbers
  % bit for bit. Files Octave itself cannot read are listed and passed over.
  pairs = strsplit(fileread(listFile), "\n");
  bad = 0; compared = 0;
  for k = 1:numel(pairs)
    if isempty(pairs{k}), continue; end
    p = strsplit(pairs{k}, "\t");
    lastwarn('');
    try
      want = load(p{1});
    catch err
      printf('octave does not read %s (%s): not compared\n', p{1}, err.message);
      continue;
    end
    % Octave's characters are bytes: it reads a character it cannot hold
    % as '?' and says so.
    if ~isempty(lastwarn())
      printf('octave reads %s only in part (%s): not compared\n', p{1}, lastwarn());
      continue;
    end
    got = load(p{2});
    why = differ(want, got, '');
    compared = compared + 1;
    if ~isempty(why)
      printf('%s: %s\n', p{1}, why);
      bad = bad + 1;
    end
  end
  printf('%d files compared, %d differ\n', compared, bad);
  if bad > 0 || compared == 0
    exit(1);
  end
end

function why = differ(a, b, where)
  why = '';
  if ~strcmp(class(a), class(b))
    why = sprintf('%s is %s in the file, %s as loaded', where, class(a), class(b));
  elseif ~isequal(size(a), size(b))
    why = sprintf('%s is %s in the file, %s as loaded', where, ...
                  mat2str(size(a)), mat2str(size(b)));
  elseif issparse(a) ~= issparse(b) || (isnumeric(a) && isreal(a) ~= isreal(b))
    why = sprintf('%s changes kind (sparse or complex)', where);
  elseif isstruct(a)
    fa = fieldnames(a); fb = fieldnames(b);
    if ~isequal(fa, fb)
      why = sprintf('%s has fields {%s} in the file, {%s} as loaded', where, ...
                    strjoin(fa', ','), strjoin(fb', ','));
      return;
    end
    for e = 1:numel(a)
      for f = 1:numel(fa)
        here = sprintf('%s(%d).%s', where, e, fa{f});
        why = differ(a(e).(fa{f}), b(e).(fa{f}), here);
        if ~isempty(why), return; end
      end
    end
  elseif iscell(a)
    for e = 1:numel(a)
      why = differ(a{e}, b{e}, sprintf('%s{%d}', where, e));
      if ~isempty(why), return; end
    end
  elseif isfloat(a) && ~issparse(a)
    if ~isequal(bits(real(a)), bits(real(b))) || ~isequal(bits(imag(a)), bits(imag(b)))
      why = sprintf('%s is %s in the file, %s as loaded', where, ...
                    mat2str(a, 17), mat2str(b, 17));
    end
  elseif islogical(a)
    % (Octave keeps a logical sparse array's stored values as they are.)
    if ~isequal(find(a), find(b))
      why = sprintf('%s is %s in the file, %s as loaded', where, ...
                    disp(a), disp(b));
    end
  elseif ~isequal(a, b)
    why = sprintf('%s is %s in the file, %s as loaded', where, ...
                  disp(a), disp(b));
  end
  if ~isempty(why) && isempty(where)
    why = ['(top) ' why];
  end
end

function u = bits(x)
  if isa(x, 'single')
    u = typecast(x(:), 'uint32');
  else
    u = typecast(x(:), 'uint64');
  end
end
