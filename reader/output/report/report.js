'use strict';
// The report's own script. It shows the newest rows from the head element at once, then, once the
// page is parsed, builds the whole table from the rows elements, sorts and filters it, and shows
// an application's record and mail from the records elements, each read when first needed. Text from
// the applications and mails only ever goes into text nodes.
(function () {
    const data = JSON.parse(document.getElementById('head').textContent);
    // The newest applications until the page is parsed; then all of them, in reading order.
    let apps = data.newest;
    let loaded = false;
    const records = new Map(); // the records elements read so far, by their place
    const groupOf = new Map();
    data.groups.forEach((group, number) => group.members.forEach((i) => groupOf.set(i, number)));

    const table = document.getElementById('applications');
    const tbody = table.tBodies[0];
    const filterBox = document.getElementById('filter');
    const onlyFindings = document.getElementById('only-findings');
    const onlyBanned = document.getElementById('only-banned');
    const onlyTwice = document.getElementById('only-twice');
    const shown = document.getElementById('shown');
    const detail = document.getElementById('detail');
    const detailBody = document.getElementById('detail-body');
    const firstRows = 100;
    const laterRows = 2000;
    const openListing = 12; // a longer listing of bans or groups starts folded

    function element(tag, text, className) {
        const node = document.createElement(tag);
        if (text !== undefined) {
            node.textContent = text;
        }
        if (className) {
            node.className = className;
        }
        return node;
    }

    function link(text, target) {
        const node = element('a', text);
        node.href = '#' + target;
        return node;
    }

    function dateText(time) {
        return time ? new Date(time * 1000).toISOString().slice(0, 16).replace('T', ' ') : 'без даты';
    }

    function minutesText(seconds) {
        const value = parseInt(seconds, 10);
        if (String(value) !== seconds || value < 0) {
            return seconds;
        }
        return Math.floor(value / 60) + ':' + String(value % 60).padStart(2, '0');
    }

    function number(text) {
        return /^-?\d+$/.test(text) ? parseInt(text, 10) : NaN;
    }

    function groupLabel(app) {
        return groupOf.has(app.i) ? 'Г' + (groupOf.get(app.i) + 1) : '';
    }

    // Each application's row: "c" holds its nick, PID, clan, age, score and test time.
    const nick = (a) => a.c[0];
    const pid = (a) => a.c[1];

    function name(app) {
        return nick(app) || (app.text ? '(без ника)' : '(нет заявки)');
    }

    // The application's origin ("o") and record: the value of each of data.keys ("v") and every
    // other line ("x"). Nothing until the records element has been parsed.
    function recordOf(app) {
        const chunk = Math.floor(app.i / data.chunk);
        if (!records.has(chunk)) {
            const element = document.querySelectorAll('script.records')[chunk];
            if (!element || !loaded) {
                return null;
            }
            records.set(chunk, JSON.parse(element.textContent));
        }
        return records.get(chunk)[app.i % data.chunk];
    }

    // The record's sections in file order, each with its [key, value] lines.
    function sectionsOf(record) {
        const sections = new Map();
        const add = (section, key, value) => {
            if (!sections.has(section)) {
                sections.set(section, []);
            }
            sections.get(section).push([key, value]);
        };
        data.keys.forEach(([section, key], n) => {
            if (record.v[n] !== null) {
                add(section, key, record.v[n]);
            }
        });
        record.x.forEach(([section, key, value]) => add(section, key, value));
        const last = sections.get('EndOfFile');
        if (last) {
            sections.delete('EndOfFile');
            sections.set('EndOfFile', last);
        }
        return sections;
    }

    // Each column: the text of its cell, and the value it sorts by (a number or a text).
    const columns = {
        date: {text: (a) => dateText(a.t), value: (a) => a.t},
        nick: {text: nick, value: nick},
        pid: {text: pid, value: pid},
        clan: {text: (a) => a.c[2], value: (a) => a.c[2]},
        age: {text: (a) => a.c[3], value: (a) => number(a.c[3])},
        score: {text: (a) => a.c[4], value: (a) => number(a.c[4])},
        time: {text: (a) => minutesText(a.c[5]), value: (a) => number(a.c[5])},
        findings: {text: (a) => a.f.join('; '), value: (a) => a.f.length},
        banned: {text: (a) => a.b.join('; '), value: (a) => a.b.length},
        group: {text: groupLabel, value: (a) => (groupOf.has(a.i) ? groupOf.get(a.i) : NaN)},
    };
    const keys = Object.keys(columns);

    let sortKey = 'date';
    let sortDirection = -1;
    let order = [];
    let job = 0;
    let selected = null;
    const rows = new Map();
    const searchTexts = new Map();

    function compare(a, b) {
        const x = columns[sortKey].value(a);
        const y = columns[sortKey].value(b);
        const xMissing = typeof x === 'number' && isNaN(x);
        const yMissing = typeof y === 'number' && isNaN(y);
        if (xMissing !== yMissing) {
            return xMissing ? 1 : -1; // missing values last, either way
        }
        let c = 0;
        if (!xMissing) {
            c = typeof x === 'number' ? x - y : String(x).localeCompare(String(y));
        }
        // Of equal values, the application read later counts as the newer.
        return (c || a.i - b.i) * sortDirection;
    }

    // The row's texts, its origin's and its record's values, for the filter.
    function searchText(app) {
        if (!searchTexts.has(app.i)) {
            const texts = keys.map((key) => columns[key].text(app));
            const record = recordOf(app);
            if (!record) {
                return texts.join('\n').toLowerCase(); // the records are still loading
            }
            const o = record.o;
            texts.push(o.place, o.date, o.from, o.id, o.file);
            record.v.forEach((value) => texts.push(value || ''));
            record.x.forEach(([, , value]) => texts.push(value));
            searchTexts.set(app.i, texts.join('\n').toLowerCase());
        }
        return searchTexts.get(app.i);
    }

    function wanted(app, needle) {
        return (!onlyFindings.checked || app.f.length > 0) &&
            (!onlyBanned.checked || app.b.length > 0) &&
            (!onlyTwice.checked || groupOf.has(app.i)) &&
            (needle === '' || searchText(app).includes(needle));
    }

    function rowOf(app) {
        if (rows.has(app.i)) {
            return rows.get(app.i);
        }
        const row = element('tr');
        row.id = 'app-' + app.i;
        row.dataset.index = app.i;
        row.classList.toggle('banned', app.b.length > 0);
        row.classList.toggle('twice', groupOf.has(app.i));
        row.classList.toggle('unread', !app.text);
        for (const key of keys) {
            const cell = element('td', undefined, key);
            const text = columns[key].text(app);
            if (key === 'group' && text) {
                cell.appendChild(link(text, 'group-' + (groupOf.get(app.i) + 1)));
            } else {
                cell.textContent = text;
                cell.title = text;
            }
            row.appendChild(cell);
        }
        rows.set(app.i, row);
        return row;
    }

    // The first rows go in at once, the rest in later tasks, so the page shows without waiting
    // for all of them.
    function render() {
        const token = ++job;
        const needle = filterBox.value.trim().toLowerCase();
        order = apps.filter((app) => wanted(app, needle)).sort(compare);
        if (!loaded) {
            shown.textContent = 'заявок: ' + data.count + ', показаны новейшие ' + apps.length +
                ', остальные загружаются';
        } else {
            shown.textContent = order.length === apps.length
                ? 'заявок: ' + apps.length
                : 'показано: ' + order.length + ' из ' + apps.length;
        }
        tbody.textContent = '';
        document.documentElement.dataset.state = 'rendering';
        let next = 0;
        const step = (count) => {
            if (token !== job) {
                return;
            }
            const fragment = document.createDocumentFragment();
            const end = Math.min(order.length, next + count);
            for (; next < end; ++next) {
                fragment.appendChild(rowOf(order[next]));
            }
            tbody.appendChild(fragment);
            if (next < order.length) {
                setTimeout(() => step(laterRows), 0);
            } else if (loaded) {
                document.documentElement.dataset.state = 'done';
            }
        };
        step(firstRows);
    }

    function sortBy(key) {
        sortDirection = key === sortKey ? -sortDirection : (key === 'date' ? -1 : 1);
        sortKey = key;
        for (const th of table.tHead.rows[0].cells) {
            if (th.dataset.key === key) {
                th.setAttribute('aria-sort', sortDirection > 0 ? 'ascending' : 'descending');
            } else {
                th.removeAttribute('aria-sort');
            }
        }
        render();
    }

    function appLink(app) {
        return link(dateText(app.t) + ' \u2014 ' + name(app) + (pid(app) ? ' (PID ' + pid(app) + ')' : ''),
            'app-' + app.i);
    }

    function list(texts, className) {
        const ul = element('ul', undefined, className);
        texts.forEach((text) => ul.appendChild(element('li', text)));
        return ul;
    }

    function facts(pairs) {
        const dl = element('dl');
        pairs.filter(([, value]) => value).forEach(([term, value]) => {
            dl.appendChild(element('dt', term));
            dl.appendChild(element('dd', value));
        });
        return dl;
    }

    function fillDetail(app) {
        detailBody.textContent = '';
        const title = element('h2', name(app));
        title.id = 'detail-title';
        detailBody.appendChild(title);
        if (app.b.length) {
            detailBody.appendChild(element('h3', 'В бан-листе'));
            detailBody.appendChild(list(app.b, 'banned-list'));
        }
        if (groupOf.has(app.i)) {
            const number = groupOf.get(app.i);
            const group = data.groups[number];
            const heading = element('h3');
            heading.appendChild(document.createTextNode('Дубликаты: '));
            heading.appendChild(link('группа ' + (number + 1), 'group-' + (number + 1)));
            heading.appendChild(document.createTextNode(', совпадают ' + group.shared.join('; ')));
            detailBody.appendChild(heading);
            const others = element('ul');
            group.members.filter((i) => i !== app.i).forEach((i) => {
                const li = element('li');
                li.appendChild(appLink(apps[i]));
                others.appendChild(li);
            });
            detailBody.appendChild(others);
        }
        detailBody.appendChild(element('h3', app.f.length ? 'Замечания' : 'Замечаний нет'));
        if (app.f.length) {
            detailBody.appendChild(list(app.f));
        }
        const record = recordOf(app);
        if (!record) {
            detailBody.appendChild(element('p', 'Запись ещё загружается.'));
            return;
        }
        const o = record.o;
        detailBody.appendChild(element('h3', o.mail ? 'Письмо, с которым она пришла' : 'Файл'));
        detailBody.appendChild(facts(o.mail
            ? [['Письмо', o.place], ['Дата', o.date], ['От', o.from], ['Message-ID', o.id],
                ['Вложение', o.file]]
            : [['Файл', o.file || o.place], ['Изменён', app.t ? dateText(app.t) + ' UTC' : '']]));
        for (const [section, entries] of sectionsOf(record)) {
            detailBody.appendChild(element('h3', '[' + section + ']'));
            const records = element('table');
            for (const [key, value] of entries) {
                const row = element('tr');
                row.appendChild(element('td', key));
                row.appendChild(element('td', value));
                records.appendChild(row);
            }
            detailBody.appendChild(records);
        }
    }

    function showDetail(app) {
        fillDetail(app);
        detail.hidden = false;
        if (selected) {
            selected.classList.remove('selected');
        }
        selected = rowOf(app);
        selected.classList.add('selected');
    }

    // "#app-N" opens application N, wherever its row stands; "#group-N" unfolds the groups.
    function followHash() {
        if (!loaded) {
            return; // followed once the page is parsed
        }
        const group = /^#group-\d+$/.test(location.hash) && document.querySelector(location.hash);
        if (group) {
            document.getElementById('groups').open = true;
            group.scrollIntoView({block: 'center'});
            return;
        }
        const match = /^#app-(\d+)$/.exec(location.hash);
        const app = match ? apps[parseInt(match[1], 10)] : undefined;
        if (!app) {
            return;
        }
        showDetail(app);
        const row = rowOf(app);
        if (row.isConnected) {
            row.scrollIntoView({block: 'nearest'});
        }
    }

    // `what` is the word the count follows: "заявок: 3".
    function showListing(id, count, what) {
        const listing = document.getElementById(id);
        listing.querySelector('h2').textContent += ' (' + what + ': ' + count + ')';
        listing.open = count <= openListing;
        listing.hidden = false;
    }

    function fillListings() {
        const banned = apps.filter((app) => app.b.length);
        if (banned.length) {
            const ul = document.querySelector('#banned ul');
            banned.sort((a, b) => b.t - a.t || b.i - a.i).forEach((app) => {
                const li = element('li');
                li.appendChild(appLink(app));
                li.appendChild(document.createTextNode(': ' + app.b.join('; ')));
                ul.appendChild(li);
            });
            showListing('banned', banned.length, 'заявок');
        }
        if (data.groups.length) {
            const ol = document.querySelector('#groups ol');
            data.groups.forEach((group, number) => {
                const li = element('li');
                li.id = 'group-' + (number + 1);
                li.appendChild(element('span', 'Группа ' + (number + 1) + ', совпадают ' +
                    group.shared.join('; ') + ': ', 'shared'));
                group.members.forEach((i, n) => {
                    if (n > 0) {
                        li.appendChild(document.createTextNode(' \u00b7 '));
                    }
                    li.appendChild(appLink(apps[i]));
                    if (apps[i].b.length) {
                        li.appendChild(element('b', ' в бан-листе', 'banned-mark'));
                    }
                });
                ol.appendChild(li);
            });
            showListing('groups', data.groups.length, 'групп');
        }
    }

    table.tHead.addEventListener('click', (event) => {
        const th = event.target.closest('th');
        if (th) {
            sortBy(th.dataset.key);
        }
    });
    tbody.addEventListener('click', (event) => {
        const row = event.target.closest('tr');
        if (row && !event.target.closest('a')) {
            location.hash = 'app-' + row.dataset.index;
        }
    });
    filterBox.addEventListener('input', render);
    [onlyFindings, onlyBanned, onlyTwice].forEach((box) => box.addEventListener('change', render));
    document.getElementById('detail-close').addEventListener('click', () => {
        detail.hidden = true;
        history.replaceState(null, '', location.pathname + location.search);
    });
    window.addEventListener('hashchange', followHash);

    render();
    document.addEventListener('DOMContentLoaded', () => {
        apps = [].concat(...Array.from(document.querySelectorAll('script.rows'),
            (element) => JSON.parse(element.textContent)));
        loaded = true;
        render();
        fillListings();
        followHash();
    });
})();
