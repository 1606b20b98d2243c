// The filter box and the sortable columns of a Quillbox page. Without this script the
// page is whole as it is; with it, the filter box shows and each column heading turns
// into a button that sorts the table by it.
(function () {
  'use strict';
  var table = document.getElementById('files');
  if (!table || !table.tHead || !table.tBodies.length) return;
  var body = table.tBodies[0];
  var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
  var rows = Array.prototype.slice.call(body.rows);
  var place = new Map();
  rows.forEach(function (row, i) { place.set(row, i); });

  // The cell that starts at column `col`; none where a cell of two columns covers it.
  function cellAt(row, col) {
    var at = 0;
    for (var i = 0; i < row.cells.length; i++) {
      var cell = row.cells[i];
      if (col < at + cell.colSpan) return at === col ? cell : null;
      at += cell.colSpan;
    }
    return null;
  }

  var filtered = [];
  heads.forEach(function (th, i) { if (th.hasAttribute('data-filter')) filtered.push(i); });
  var texts = rows.map(function (row) {
    return filtered.map(function (col) {
      var cell = cellAt(row, col);
      return cell ? cell.textContent : '';
    }).join('\n').toLowerCase();
  });
  var input = document.getElementById('filter');
  var shown = document.getElementById('shown');
  if (input) {
    input.closest('.filter').hidden = false;
    input.addEventListener('input', function () {
      var wanted = input.value.toLowerCase();
      var count = 0;
      rows.forEach(function (row, i) {
        var keep = texts[i].indexOf(wanted) !== -1;
        row.hidden = !keep;
        if (keep) count++;
      });
      if (shown) shown.textContent = wanted ? count + ' of ' + rows.length + ' shown' : '';
    });
  }

  // A row's key for a column: a number, a YYYY-MM-DD date, lower-case text; null
  // for none (a file not on disk has no size or date), which sorts last either way.
  function key(row, col, kind) {
    var cell = cellAt(row, col);
    if (!cell || cell.classList.contains('none')) return null;
    var text = cell.textContent.trim();
    if (kind === 'number') return /^\d+$/.test(text) ? Number(text) : null;
    if (kind === 'date') return /^\d{4}-\d\d-\d\d$/.test(text) ? text : null;
    return text.toLowerCase();
  }

  function sortBy(col) {
    var th = heads[col];
    var kind = th.getAttribute('data-sort') || 'text';
    var up = th.getAttribute('aria-sort') !== 'ascending';
    heads.forEach(function (h) { h.removeAttribute('aria-sort'); });
    th.setAttribute('aria-sort', up ? 'ascending' : 'descending');
    var keys = new Map();
    rows.forEach(function (row) { keys.set(row, key(row, col, kind)); });
    var sorted = rows.slice().sort(function (a, b) {
      var ka = keys.get(a), kb = keys.get(b);
      if (ka === null || kb === null) {
        if (ka !== kb) return ka === null ? 1 : -1;
      } else if (ka !== kb) {
        return (ka < kb) === up ? -1 : 1;
      }
      return place.get(a) - place.get(b);
    });
    var list = document.createDocumentFragment();
    sorted.forEach(function (row) { list.appendChild(row); });
    body.appendChild(list);
  }

  heads.forEach(function (th, col) {
    var button = document.createElement('button');
    button.type = 'button';
    while (th.firstChild) button.appendChild(th.firstChild);
    th.appendChild(button);
    button.addEventListener('click', function () { sortBy(col); });
  });
})();
