// The element rules of the browser functions, run inside the page (in a
// world of our own, so page scripts cannot change the helpers it uses).
// The driver calls this one function with a request object: names, values
// and data always arrive as data, never as script text.
//
// The documents of a search are the page's document and its frames, depth
// first, each taken only when its body has content. A frame of another
// origin cannot be entered from here: the walk stops there and reports a
// "hole" (its path of frame indices from this window), and the driver goes
// on in that frame's own context, then resumes this walk after it
// (`resume` entries skipped, `counted` matches carried over).
function (req) {
  'use strict';
  const up = (s) => String(s == null ? '' : s).toUpperCase();
  const blanked = (s) => String(s == null ? '' : s).replace(/\uF8F0/g, ' ');
  const trim = (s) => String(s).replace(/^[\s\u0000-\u0020]+|[\s\u0000-\u0020]+$/g, '');
  const text = (v) => (v == null ? '' : typeof v === 'string' ? v : String(v));
  // A property, or the attribute of that name where the element has none.
  const prop = (el, p) => {
    const v = el[p];
    if (typeof v === 'string') return v;
    if (v == null) return text(el.getAttribute && el.getAttribute(p));
    return text(v);
  };
  // The text upper-cased without white space, and whether `text` holds the
  // characters of `wanted` in that order.
  const letters = (s) => up(s).replace(/[\s\u0000-\u0020]+/g, '');
  const hasInOrder = (text, wanted) => {
    let i = 0;
    for (let k = 0; k < text.length && i < wanted.length; k++) if (text[k] === wanted[i]) i++;
    return i === wanted.length;
  };
  const tagOf = (el) => up(el.tagName);
  const typeOf = (el) => up(el.type);

  // ---- the documents ------------------------------------------------------
  const bodyHasContent = (doc) => {
    const body = doc.body;
    if (!body) return false;
    for (let n = body.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === 1 || n.nodeType === 8) return true;
      if (n.nodeType === 3 && trim(n.nodeValue) !== '') return true;
    }
    return false;
  };
  // Entries: {doc, win, path} or {hole: path}.
  const collect = (win, path, out) => {
    let doc;
    try {
      doc = win.document;
      void doc.body;
    } catch (e) {
      out.push({ hole: path });
      return;
    }
    if (!doc || !bodyHasContent(doc)) return;
    out.push({ doc, win, path });
    let n = 0;
    try { n = win.frames.length; } catch (e) { n = 0; }
    for (let i = 0; i < n; i++) {
      let child = null;
      try { child = win.frames[i]; } catch (e) { child = null; }
      if (child) collect(child, path.concat([i]), out);
    }
  };
  const documents = () => {
    const out = [];
    collect(window, [], out);
    if (req.isRoot && !out.some((e) => e.doc === document)) out.push({ doc: document, win: window, path: [] });
    return out;
  };

  // Walks the documents from `req.resume`, calling visit(doc) until it
  // gives an element. The answer of the walk for the driver.
  let counted = req.counted | 0;
  const walk = (visit) => {
    const entries = documents();
    for (let i = req.resume | 0; i < entries.length; i++) {
      const e = entries[i];
      if (e.hole) return { found: false, counted, hole: e.hole, entry: i };
      const el = visit(e.doc);
      if (el) return { found: true, el, doc: e.doc, win: e.win };
    }
    return { found: false, counted };
  };

  // ---- FindElement ----------------------------------------------------------
  const nameTags = ['INPUT', 'BUTTON', 'SELECT', 'TEXTAREA', 'A'];
  const valueModes = [
    ['ID=', 2], ['INNERTEXT=', 3], ['TITLE=', 4], ['ALT=', 5], ['SRC=', 6], ['HREF=', 7],
    ['VALUE=', 8], ['CLASS=', 9], ['S_INNERTEXT=', 10], ['S_ALT=', 11], ['S_VALUE=', 12],
  ];
  const nameModeTest = (mode, rest, rawValue) => {
    const eq = (s) => trim(up(s)) === rest;
    const has = (s) => trim(up(s)).indexOf(rest) >= 0;
    switch (mode) {
      case 1: return () => true;
      case 2: return (el) => eq(prop(el, 'id'));
      case 3: return (el) => eq(blanked(el.innerText));
      case 4: return (el) => eq(prop(el, 'title'));
      case 5: return (el) => eq(blanked(prop(el, 'alt')));
      case 6: return (el) => eq(prop(el, 'src'));
      case 7: return (el) => eq(prop(el, 'href'));
      case 8: return (el) => eq(blanked(prop(el, 'value')));
      case 9: return (el) => eq(blanked(prop(el, 'className')));
      case 10: return (el) => has(blanked(el.innerText));
      case 11: return (el) => has(blanked(prop(el, 'alt')));
      case 12: return (el) => has(blanked(prop(el, 'value')));
      default: {
        const wanted = trim(rawValue);
        const keepBlanks = wanted === '';
        return (el) => {
          let v = blanked(el.value == null ? '' : el.value);
          const t = tagOf(el);
          if (v === '' && (t === 'INPUT' || t === 'BUTTON')) v = blanked(el.innerText);
          v = up(v);
          return (keepBlanks ? v : trim(v)) === wanted;
        };
      }
    }
  };

  const findByName = (name, value, nth) => {
    let mode = 0;
    let rest = value;
    if (value === '') {
      mode = 1;
    } else {
      for (const [prefix, m] of valueModes) {
        if (value.startsWith(prefix)) {
          mode = m;
          rest = trim(value.slice(prefix.length));
          break;
        }
      }
    }
    const test = nameModeTest(mode, rest, value);
    const radioRule = mode === 1 && nth === 0;
    const target = Math.max(nth, 1);
    return walk((doc) => {
      for (const tag of nameTags) {
        const list = doc.getElementsByTagName(tag);
        for (let i = 0; i < list.length; i++) {
          const el = list[i];
          if (name !== '' && up(el.name) !== name) continue;
          let pass = false;
          try { pass = test(el); } catch (e) { pass = false; }
          if (!pass) continue;
          counted++;
          if (counted < target) continue;
          if (radioRule && (tagOf(el) === 'INPUT' || tagOf(el) === 'BUTTON') && typeOf(el) === 'RADIO' && !el.checked) continue;
          return el;
        }
      }
      return null;
    });
  };

  // An element is innermost when its children have no children of their
  // own and show no text.
  const innermost = (el) => {
    for (const c of el.children) {
      if (c.children.length > 0 || text(c.innerText) !== '') return false;
    }
    return true;
  };

  const conditionTest = (tag, condition) => {
    if (tag === 'IMG') return (el) => up(prop(el, 'src')).indexOf(condition) >= 0;
    const at = condition.indexOf('=');
    const attribute = at < 0 ? '' : trim(condition.slice(0, at));
    const wanted = at < 0 ? condition : trim(condition.slice(at + 1));
    switch (attribute) {
      case 'ID': return (el) => trim(up(prop(el, 'id'))) === wanted;
      case 'CLASSNAME':
      case 'CLASS': return (el) => trim(up(prop(el, 'className'))) === wanted;
      case 'INNERTEXT': return (el) => up(el.innerText) === wanted && innermost(el);
      case 'S_INNERTEXT': return (el) => up(el.innerText).indexOf(wanted) >= 0 && innermost(el);
      case 'INNERHTML': return (el) => up(el.innerHTML) === wanted;
      default: return (el) => el.children.length === 0 && up(el.innerHTML).indexOf(wanted) >= 0;
    }
  };

  const findByTag = (tag, value, nth, column) => {
    const v = trim(value);
    const isInteger = /^[+-]?\d+$/.test(v);
    if (v === '' || isInteger) {
      const index = isInteger && parseInt(v, 10) > 0 ? parseInt(v, 10) : 1;
      const found = walk((doc) => {
        const list = doc.getElementsByTagName(tag);
        if (counted + list.length < index) {
          counted += list.length;
          return null;
        }
        const el = list[index - counted - 1];
        counted = index;
        return el;
      });
      if (!found.found || nth === 0) return found;
      try {
        let el = found.el;
        if (tag === 'TABLE') {
          el = el.rows[nth - 1];
          if (el && column !== 0) el = el.cells[column - 1];
        } else {
          el = el.getElementsByTagName('*')[nth - 1];
        }
        if (!el) return { found: false, counted, final: true };
        found.el = el;
        return found;
      } catch (e) {
        return { found: false, counted, final: true };
      }
    }
    const test = conditionTest(tag, v);
    const target = Math.max(nth, 1);
    return walk((doc) => {
      const list = doc.getElementsByTagName(tag);
      for (let i = 0; i < list.length; i++) {
        let pass = false;
        try { pass = test(list[i]); } catch (e) { pass = false; }
        if (pass && ++counted >= target) return list[i];
      }
      return null;
    });
  };

  const findElement = () => {
    let name = up(req.name);
    const value = up(req.value);
    if (name.indexOf('=') >= 0) name = name.replace(/ /g, '');
    const nth = req.nth | 0;
    const column = req.column | 0;
    if (name.startsWith('TAG=')) return findByTag(name.slice(4), value, nth, column);
    return findByName(name, value, nth);
  };

  // ---- FindLink -------------------------------------------------------------
  const linkPrefixes = [['NAME=', 'name'], ['ID=', 'id'], ['TITLE=', 'title'], ['ALT=', 'alt'], ['HREF=', 'href'], ['CLASS=', 'className']];
  const findLink = (partial) => {
    const wanted = up(req.text);
    const target = Math.max(req.nth | 0, 1);
    let test = null;
    for (const [prefix, p] of linkPrefixes) {
      if (wanted.startsWith(prefix)) {
        const rest = trim(wanted.slice(prefix.length));
        test = (a) => trim(up(prop(a, p))) === rest;
        break;
      }
    }
    if (!test) {
      let byText;
      if (partial) {
        byText = (a) => up(a.innerText).indexOf(wanted) >= 0;
      } else {
        const blank = trim(wanted) === '';
        const w = blank ? wanted : trim(wanted);
        byText = (a) => (blank ? up(a.innerText) : trim(up(a.innerText))) === w;
      }
      // innerText walks the laid-out page for every link it is asked of. Its
      // letters are those of textContent less the hidden parts, in order:
      // a link whose textContent lacks the wanted letters is passed over
      // without asking.
      const needed = letters(wanted);
      test = (a) => hasInOrder(letters(a.textContent), needed) && byText(a);
    }
    return walk((doc) => {
      const list = doc.getElementsByTagName('A');
      for (let i = 0; i < list.length; i++) {
        let pass = false;
        try { pass = test(list[i]); } catch (e) { pass = false; }
        if (pass && ++counted >= target) return list[i];
      }
      return null;
    });
  };

  // ---- actions ----------------------------------------------------------------
  const clickElement = (el) => {
    const doc = el.ownerDocument;
    try {
      const ev = doc.createEvent('MouseEvents');
      ev.initMouseEvent('click', true, true, doc.defaultView, 1, 0, 0, 0, 0, false, false, false, false, 0, null);
      el.dispatchEvent(ev);
    } catch (e) {
      el.click();
    }
  };
  const fireChange = (el) => {
    try {
      const ev = el.ownerDocument.createEvent('HTMLEvents');
      ev.initEvent('change', true, true);
      el.dispatchEvent(ev);
    } catch (e) {
      try { if (typeof el.onchange === 'function') el.onchange(); } catch (e2) { /* ignored */ }
    }
  };
  // The element's top-left corner plus 4 pixels: in the top viewport (for
  // the browser's own mouse input) and on the screen.
  const screenPoint = (el) => {
    const r = el.getBoundingClientRect();
    let x = r.left;
    let y = r.top;
    let w = el.ownerDocument.defaultView;
    try {
      while (w && w.frameElement) {
        const f = w.frameElement;
        const fr = f.getBoundingClientRect();
        x += fr.left + f.clientLeft;
        y += fr.top + f.clientTop;
        w = w.parent;
      }
    } catch (e) { /* a frame of another origin: the point stays inside it */ }
    const top = el.ownerDocument.defaultView;
    const border = Math.max(0, (top.outerWidth - top.innerWidth) / 2);
    const screenX = top.screenX + border + x;
    const screenY = top.screenY + Math.max(0, top.outerHeight - top.innerHeight - border) + y;
    return { x: x + 4, y: y + 4, screenX: Math.round(screenX + 4), screenY: Math.round(screenY + 4) };
  };

  const getData = (el) => {
    const tag = tagOf(el);
    if (tag !== 'INPUT' && tag !== 'BUTTON') {
      if (tag === 'SELECT') {
        const picked = [];
        for (const o of el.options) if (o.selected) picked.push(req.fomGetValue ? o.value : o.text);
        return { kind: 'text', text: picked.join('\t') };
      }
      // A text area shows its value (what the user typed), not its markup.
      if (tag === 'TEXTAREA') return { kind: 'text', text: text(el.value) };
      return { kind: 'text', text: text(el.innerText) };
    }
    const type = typeOf(el);
    if (type === 'CHECKBOX' || type === 'RADIO') {
      const byNameAlone = up(req.value) === '' && (req.nth | 0) === 0;
      if (type === 'RADIO' && byNameAlone && el.checked) return { kind: 'text', text: text(el.value) };
      return { kind: 'bool', bool: !!el.checked };
    }
    if (tag === 'BUTTON' && type === 'BUTTON') return { kind: 'text', text: text(el.value) };
    if (type === 'SUBMIT' || type === 'IMAGE' || type === 'BUTTON') {
      const pressed = req.submitName !== '' && text(el.name) === req.submitName;
      return { kind: 'bool', bool: pressed, submitUsed: pressed };
    }
    return { kind: 'text', text: text(el.value) };
  };

  // IESETDATA's write. A click the real mouse must make is handed back
  // (clickAt) with whether the change event follows it.
  const setData = (el) => {
    const out = { result: false, textWritten: false };
    if (el.disabled) return out;
    const data = req.data || { kind: 'text', text: '' };
    const isSwitch = data.kind === 'bool' || data.kind === 'number';
    const on = data.kind === 'bool' ? !!data.bool : data.kind === 'number' ? Number(data.number) !== 0 : false;
    const dataText = text(data.text);
    const mouse = req.mouse | 0;
    try { el.focus(); } catch (e) { /* not focusable */ }
    if (mouse > 0) out.point = screenPoint(el);
    const realClick = (thenChange) => {
      out.clickAt = screenPoint(el);
      out.changeAfterClick = thenChange;
    };
    const tag = tagOf(el);
    const type = typeOf(el);
    if ((tag === 'IMG' || tag === 'A') && isSwitch) {
      if (mouse === 2) {
        realClick(false);
      } else {
        if (on) {
          try { clickElement(el); } catch (e) { return out; }
        }
        fireChange(el);
      }
      out.result = true;
      return out;
    }
    if (tag === 'SELECT') {
      const wanted = dataText.split('\t').map((s) => up(blanked(s))).filter((s, i, all) => s !== '' || i < all.length - 1);
      el.selectedIndex = -1;
      for (const o of el.options) o.selected = false;
      let any = false;
      for (const w of wanted) {
        for (let i = 0; i < el.options.length; i++) {
          const o = el.options[i];
          if (up(blanked(req.fomGetValue ? o.value : o.text)) === w) {
            o.selected = true;
            if (el.selectedIndex < 0) el.selectedIndex = i;
            any = true;
            break;
          }
        }
      }
      out.result = any;
      fireChange(el);
      return out;
    }
    if (tag !== 'INPUT' && tag !== 'BUTTON') {
      if (data.kind !== 'bool') {
        if (tag === 'TEXTAREA') {
          el.value = dataText;
          out.textWritten = true;
          out.result = true;
          fireChange(el);
        } else {
          el.innerText = dataText;
          out.result = true;
        }
      } else if (on) {
        if (mouse === 2) {
          realClick(true);
        } else {
          clickElement(el);
          fireChange(el);
        }
        out.result = true;
      }
      return out;
    }
    if (type === 'CHECKBOX' || type === 'RADIO') {
      if (isSwitch) {
        if (!!el.checked !== on) {
          if (mouse === 2) realClick(true);
          else clickElement(el);
        }
      } else {
        el.value = dataText;
      }
      out.result = true;
      if (!out.clickAt) fireChange(el);
      return out;
    }
    if (type === 'SUBMIT' || type === 'IMAGE' || type === 'BUTTON') {
      if (isSwitch) {
        if (on) {
          if (mouse === 2) realClick(true);
          else clickElement(el);
        }
      } else {
        el.value = dataText;
      }
      out.result = true;
      if (!out.clickAt) fireChange(el);
      return out;
    }
    if (type === 'FILE') {
      if (isSwitch) {
        if (on) clickElement(el);
        out.result = true;
        fireChange(el);
      } else {
        out.filePath = dataText;  // the driver hands the file to the browser
      }
      return out;
    }
    el.value = dataText;
    out.textWritten = type === 'TEXT';
    out.result = true;
    fireChange(el);
    return out;
  };

  // The element of the last search, for the steps the driver takes after it.
  const remember = (el) => { globalThis.__orbaElement = el; };

  switch (req.op) {
    case 'get': {
      const f = findElement();
      if (!f.found) return f;
      return { found: true, data: getData(f.el) };
    }
    case 'set': {
      const f = findElement();
      if (!f.found) return f;
      remember(f.el);
      return Object.assign({ found: true }, setData(f.el));
    }
    case 'link': {
      let f = findLink(false);
      if (!f.found && !f.hole && req.allowPartial) {
        counted = 0;
        req.resume = 0;
        f = findLink(true);
        f.partial = true;
      }
      if (!f.found) return f;
      clickElement(f.el);
      return { found: true, result: true, partial: !!f.partial };
    }
    case 'partialLink': {
      const f = findLink(true);
      if (!f.found) return f;
      clickElement(f.el);
      return { found: true, result: true };
    }
    case 'getsrc': {
      const f = findElement();
      if (!f.found) return f;
      return { found: true, data: { kind: 'text', text: text(f.el.outerHTML) } };
    }
    case 'setsrc': {
      const f = findElement();
      if (!f.found) return f;
      f.el.outerHTML = text(req.markup);
      return { found: true, result: true };
    }
    case 'change': {
      const el = globalThis.__orbaElement;
      if (el) fireChange(el);
      return { found: !!el };
    }
    case 'frames': {
      // The collected documents (the top one is not added): their paths
      // and window names, and the holes among them.
      return {
        entries: documents().map((e) => (e.hole ? { hole: e.hole } : { path: e.path, name: up(e.win.name) })),
      };
    }
    case 'state':
      return { readyState: document.readyState, url: location.href, title: document.title };
    default:
      return { error: 'unknown request ' + req.op };
  }
}
